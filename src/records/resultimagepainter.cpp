#include "resultimagepainter.h"

#include "recordstexts.h"
#include "resultimagestore.h"

#include <QFont>
#include <QPainter>

namespace {

QFont pictureFont(int width)
{
    QFont font;
    font.setFamilies({QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK JP")});
    font.setPointSize(width < 641 ? 16 : 26);
    return font;
}

} // namespace

QImage ResultImagePainter::widen(const QImage &frame)
{
    if (frame.format() == QImage::Format_RGB32)
        return frame.copy();
    if (frame.format() == QImage::Format_Grayscale8 || frame.format() == QImage::Format_Indexed8) {
        QImage out(frame.size(), QImage::Format_RGB32);
        for (int y = 0; y < frame.height(); ++y) {
            const uchar *in = frame.constScanLine(y);
            auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < frame.width(); ++x)
                row[x] = 0xff000000u | (uint(in[x]) * 0x010101u);
        }
        return out;
    }
    return frame.convertToFormat(QImage::Format_RGB32);
}

QString ResultImagePainter::limitText(const AnnotatedRegion &r, bool showAllParams, int alarmArea)
{
    if (!showAllParams && r.function == 0)
        return QStringLiteral("%1").arg(alarmArea);
    switch (r.function) {
    case 6:
        return QStringLiteral("%1").arg(r.paramB);
    case 1:
        return QStringLiteral("%1--%2").arg(r.paramB).arg(r.paramC);
    case 9:
        return QStringLiteral("%1--%2").arg(r.paramB & 0xffff).arg(r.paramC & 0xffff);
    default:
        return QStringLiteral("%1").arg(r.paramC);
    }
}

QString ResultImagePainter::labelText(const AnnotatedRegion &r, int regionNo, int regionCount,
                                      int imageWidth, bool showAllParams, int alarmArea)
{
    if (regionCount > 10 || imageWidth - r.bounds.left() < 165)
        return QStringLiteral("%1:%2").arg(regionNo).arg(r.value);
    return QStringLiteral("%1:%2/%3").arg(regionNo).arg(limitText(r, showAllParams, alarmArea)).arg(r.value);
}

QImage ResultImagePainter::paint(const StepAnnotation &step, int kind, int *firstNgRegion)
{
    QImage image = widen(step.frame);
    const int W = image.width();
    const bool wide = W >= 641;
    int firstNg = 0;
    QPainter p(&image);
    p.setFont(pictureFont(W));
    const QColor wordColour = kind == 0 ? Qt::red : Qt::green;
    p.setPen(wordColour);
    p.drawText(QPoint(5, wide ? 80 : 25), kind == 0 ? QStringLiteral("NG") : QStringLiteral("OK"));
    if (step.doorTriggered)
        p.drawText(QPoint(5, wide ? 110 : 55), Text(RecordsTexts::SafetyDoorTrigger));

    const int count = step.regions.size();
    for (int r = 0; r < count; ++r) {
        const AnnotatedRegion &region = step.regions[r];
        const int n = r + 1;
        const QColor colour = region.ok ? Qt::green : Qt::red;
        p.setPen(QPen(colour, 1));
        p.setBrush(Qt::NoBrush);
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
        const int top = bounds.top() >= 27 ? bounds.top() - 26 : bounds.top();
        p.drawText(QRect(bounds.left(), top, 400, 25), Qt::AlignLeft | Qt::AlignVCenter,
                   labelText(region, n, count, W, step.showAllParams, step.alarmArea));
    }
    p.end();
    if (firstNgRegion)
        *firstNgRegion = firstNg;
    return image;
}

bool ResultImagePainter::SaveFailImage(ResultImageStore &store, int camera, int step, int kind,
                                       const StepAnnotation &annotation)
{
    int firstNg = 0;
    const QImage picture = paint(annotation, kind, &firstNg);
    if (firstNg > 0)
        store.noteNgRegion(camera, step, firstNg);
    return store.fillSlot(camera, step, kind, picture);
}

QString ResultImagePainter::noteText(int state)
{
    const QString method = Text(RecordsTexts::AlarmClearMethod);
    switch (state) {
    case 4: return method + Text(RecordsTexts::DontDetect);
    case 5: return method + Text(RecordsTexts::AddAsTemplate);
    case 6: return method + Text(RecordsTexts::RedetectToMould);
    case 7: return method + Text(RecordsTexts::Redetected);
    case 8: return Text(RecordsTexts::OkImageRedetect);
    default: return QString();
    }
}

int ResultImagePainter::nextState(int state)
{
    switch (state) {
    case 4: case 5: case 6: return 9;
    case 7: return 8;
    case 8: return 10;
    default: return state;
    }
}

bool ResultImagePainter::UpdateFailImage(ResultImageStore &store, int camera, int step, int kind, int &imageState)
{
    QImage image = store.slotImage(camera, step, kind);
    const QString note = noteText(imageState);
    if (image.isNull() || note.isEmpty())
        return false;
    {
        QPainter p(&image);
        p.setFont(pictureFont(image.width()));
        p.setPen(Qt::red);
        p.drawText(QPoint(55, image.width() > 640 ? 80 : 25), note);
    }
    imageState = nextState(imageState);
    return store.fillSlot(camera, step, kind, image);
}
