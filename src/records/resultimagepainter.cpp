/*
 * Paints annotated result pictures onto a 32-bit copy of a step's frame. paintImpl widens the
 * frame and writes the NG or OK word and the door note. It then draws each region's failing boxes,
 * its shape and a label from labelText and limitText, keeping the first failing region. paint,
 * paintInto and paintSlot differ only in where the image lives and how the door text arrives.
 * drawNotes adds alarm-clear notes from noteText afterwards, and nextState gives the state that
 * follows each one.
 */
#include "resultimagepainter.h"

#include "recordstexts.h"

#include <QFont>
#include <QPainter>

#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

// The two fonts of the pictures, made once per thread: the saver paints them, and a font's
// shared data is not to be used by two threads at once.
const QFont &pictureFont(int width)
{
    // Both fonts are built once per thread, at first use: the first at 16 points and the second at
    // 26.
    thread_local const QFont fonts[2] = {[] {
                                       QFont f;
                                       f.setFamilies({QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC")});
                                       f.setPointSize(16);
                                       return f;
                                   }(),
                                   [] {
                                       QFont f;
                                       f.setFamilies({QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC")});
                                       f.setPointSize(26);
                                       return f;
                                   }()};
    // Widths up to 640 take the small font, matching the 641 threshold that paintImpl and
    // drawNotes use for text positions.
    return fonts[width < 641 ? 0 : 1];
}

} // namespace

void ResultImagePainter::widen(const QImage &frame, QImage &out)
{
    // Reallocated only when size or format differ, so a reused work image keeps its buffer across
    // frames of the same size.
    if (out.size() != frame.size() || out.format() != QImage::Format_RGB32)
        out = QImage(frame.size(), QImage::Format_RGB32);
    const int W = frame.width(), H = frame.height();
    if (frame.format() == QImage::Format_Grayscale8 || frame.format() == QImage::Format_Indexed8) {
        // Grey to (g, g, g, 255) in memory order, which is g * 0x010101 with full alpha.
        const cv::Mat in(H, W, CV_8UC1, const_cast<uchar *>(frame.constBits()), size_t(frame.bytesPerLine()));
        cv::Mat wide(H, W, CV_8UC4, out.bits(), size_t(out.bytesPerLine()));
        cv::cvtColor(in, wide, cv::COLOR_GRAY2BGRA);
        return;
    }
    // RGB32 and ARGB32 are used as they are, and any other format is converted first. Rows are
    // copied one at a time because bytesPerLine may include padding beyond W * 4.
    const QImage rgb = frame.format() == QImage::Format_RGB32 || frame.format() == QImage::Format_ARGB32
                           ? frame
                           : frame.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        std::memcpy(out.scanLine(y), rgb.constScanLine(y), size_t(W) * 4);
}

QString ResultImagePainter::limitText(const AnnotatedRegion &r, bool showAllParams, int alarmArea)
{
    // Without all parameters, only function 0 shows the alarm area; the other functions still show
    // their own limit.
    if (!showAllParams && r.function == 0)
        return QStringLiteral("%1").arg(alarmArea);
    switch (r.function) {
    case 6:
        return QStringLiteral("%1").arg(r.paramB);
    case 1:
        return QStringLiteral("%1--%2").arg(r.paramB).arg(r.paramC);
    case 9: {
        // Temperature limits are the signed low halves; with a limit below zero the two are
        // joined by a dash of their own, so "-20" and "120" never read as one number.
        const int low = int(qint16(quint16(r.paramB & 0xffff)));
        const int high = int(qint16(quint16(r.paramC & 0xffff)));
        const QString separator = low < 0 || high < 0 ? QStringLiteral("\u2013") : QStringLiteral("--");
        return QStringLiteral("%1%2%3").arg(low).arg(separator).arg(high);
    }
    default:
        return QStringLiteral("%1").arg(r.paramC);
    }
}

QString ResultImagePainter::labelText(const AnnotatedRegion &r, int regionNo, int regionCount,
                                      int imageWidth, bool showAllParams, int alarmArea)
{
    // The short form drops the limit when more than 10 regions are shown or the region starts
    // within 165 pixels of the right edge. For example, left 500 in a 640-wide image leaves 140,
    // so region 3 with value 57 reads "3:57".
    if (regionCount > 10 || imageWidth - r.bounds.left() < 165)
        return QStringLiteral("%1:%2").arg(regionNo).arg(r.value);
    return QStringLiteral("%1:%2/%3").arg(regionNo).arg(limitText(r, showAllParams, alarmArea)).arg(r.value);
}

QImage ResultImagePainter::paint(const StepAnnotation &step, int kind, int language, int *firstNgRegion)
{
    QImage image;
    paintInto(image, step, kind, language, firstNgRegion);
    return image;
}

void ResultImagePainter::paintInto(QImage &image, const StepAnnotation &step, int kind, int language,
                                   int *firstNgRegion)
{
    // The door text is looked up only for a door-triggered step; otherwise an empty string is
    // passed and paintImpl does not draw it.
    paintImpl(image, step, kind, step.doorTriggered ? doorText(language) : QString(), firstNgRegion);
}

void ResultImagePainter::paintSlot(QImage &image, const StepAnnotation &step, int kind, const QString &door)
{
    // The door text comes ready-made, and no first failing region is reported.
    paintImpl(image, step, kind, door, nullptr);
}

QString ResultImagePainter::doorText(int language) { return Text(RecordsTexts::SafetyDoorTrigger, language); }

int ResultImagePainter::firstFailingRegion(const StepAnnotation &step)
{
    // For example, regions OK, NG, NG give 2.
    for (int r = 0; r < step.regions.size(); ++r) {
        if (!step.regions[r].ok)
            return r + 1;
    }
    return 0;
}

void ResultImagePainter::paintImpl(QImage &image, const StepAnnotation &step, int kind, const QString &door,
                                   int *firstNgRegion)
{
    widen(step.frame, image);
    const int W = image.width();
    const bool wide = W >= 641;
    int firstNg = 0;
    QPainter p(&image);
    p.setFont(pictureFont(W));
    // Any kind other than 0 is painted as OK, in green.
    const QColor wordColour = kind == 0 ? Qt::red : Qt::green;
    p.setPen(wordColour);
    p.drawText(QPoint(5, wide ? 80 : 25), kind == 0 ? QStringLiteral("NG") : QStringLiteral("OK"));
    if (step.doorTriggered)
        p.drawText(QPoint(5, wide ? 110 : 55), door);

    const int count = step.regions.size();
    for (int r = 0; r < count; ++r) {
        const AnnotatedRegion &region = step.regions[r];
        const int n = r + 1;
        const QColor colour = region.ok ? Qt::green : Qt::red;
        p.setPen(QPen(colour, 1));
        p.setBrush(Qt::NoBrush);
        // Found boxes are drawn only for failing regions, and firstNg keeps the first failing
        // region's 1-based number.
        if (!region.ok) {
            if (firstNg == 0)
                firstNg = n;
            for (const BlobBox &b : region.blobBoxes)
                p.drawRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
        }
        if (region.drawShape)
            region.drawShape(p);
        p.setPen(colour);
        const QRect &bounds = region.bounds;
        // The label sits 26 pixels above a shape whose top is at least 27; nearer the edge it
        // starts at the shape's own top. For example, top 30 puts it at 4, and top 20 leaves it at
        // 20.
        const int top = bounds.top() >= 27 ? bounds.top() - 26 : bounds.top();
        p.drawText(QRect(bounds.left(), top, 400, 25), Qt::AlignLeft | Qt::AlignVCenter,
                   labelText(region, n, count, W, step.showAllParams, step.alarmArea));
    }
    p.end();
    if (firstNgRegion)
        *firstNgRegion = firstNg;
}

void ResultImagePainter::drawNotes(QImage &image, const QStringList &notes)
{
    if (notes.isEmpty())
        return;
    QPainter p(&image);
    p.setFont(pictureFont(image.width()));
    p.setPen(Qt::red);
    // Every note is drawn at the same point, x 55 with y chosen by the same width threshold as the
    // fonts, so later notes are painted over earlier ones.
    for (const QString &note : notes)
        p.drawText(QPoint(55, image.width() > 640 ? 80 : 25), note);
}

QString ResultImagePainter::noteText(int state, int language)
{
    const QString method = Text(RecordsTexts::AlarmClearMethod, language);
    switch (state) {
    // States 4 to 7 put the clear-method text first; state 8 has its own text without it.
    case 4: return method + Text(RecordsTexts::DontDetect, language);
    case 5: return method + Text(RecordsTexts::AddAsTemplate, language);
    case 6: return method + Text(RecordsTexts::RedetectToMould, language);
    case 7: return method + Text(RecordsTexts::Redetected, language);
    case 8: return Text(RecordsTexts::OkImageRedetect, language);
    default: return QString();
    }
}

int ResultImagePainter::nextState(int state)
{
    switch (state) {
    // For example, 7 moves to 8, 8 moves to 10, and 10 stays 10, because unlisted states are
    // returned unchanged.
    case 4: case 5: case 6: return 9;
    case 7: return 8;
    case 8: return 10;
    default: return state;
    }
}
