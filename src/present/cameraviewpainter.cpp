/*
 * Paints one camera view from a CameraViewScene. paint() sends the stored-picture sources to a
 * bare, zoomable draw and the other sources to paintFull. paintFull builds a Pass with the scale
 * factors, the set, the step and the selection. It then paints in order: the frame, the pixel
 * marks, the outlines and labels, the defect size guides, the shape being drawn and the legend,
 * all under the zoom and pan of the shown camera. The panel frame comes last, outside that zoom.
 * The painter keeps reused buffers between paints: the widened frame, the mark overlay, and two
 * label caches.
 */
#include "cameraviewpainter.h"

#include "base/language.h"
#include "engine/detectionset.h"
#include "engine/roiinterface.h"
#include "params/sysparam.h"
#include "present/windowsettings.h"
#include "viewzoom.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Captions of the two legend lines of the guides; Text() picks the entry shown.
const LangText kFilterSizeText = {{"过滤尺寸", "filter Size", "過濾尺寸", "フィルタサイズ"}};
const LangText kAreaText = {{"报警面积", "Area", "報警面積", "アラーム面積"}};

// Colour of the alarm-area guide squares and of their legend swatch; the filter-size guides are
// blue.
const QColor kGuideAreaColour(QStringLiteral("#E9967A"));
// Below this relative luminance a colour contrasts more with white than with black
// ((L + 0.05)^2 = 0.0525).
constexpr double kDarkTextLuminance = 0.179;
// sRGB channel to linear light.
double linear(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// Colours of the pixel marks (premultiplied, opaque).
constexpr quint32 kRedMark = 0xFFFF0000u;
// Cyan marks the ignored points and the preview, and red marks the NG spots. The alpha byte is
// full, so the premultiplied channels equal the plain colour.
constexpr quint32 kCyanMark = 0xFF00FFFFu;

// True when any of the n bytes is non-zero. Whole 8-byte words are tested first, copied through
// memcpy so no unaligned 64-bit read is made, then the rest byte by byte; e.g. n = 13 tests bytes
// 0 to 7 as one word, then 8 to 12.
bool anySet(const uchar *p, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 v;
        std::memcpy(&v, p + i, 8);
        if (v)
            return true;
    }
    for (; i < n; ++i) {
        if (p[i])
            return true;
    }
    return false;
}

// The bounding rectangle of the non-zero pixels of an 8-bit patch (empty when none is set),
// in one pass: rows are tested eight bytes at a time and the set rows are ORed together to
// find the columns.
cv::Rect setBounds(const cv::Mat &patch, std::vector<uchar> &columns)
{
    // -1 means no set row has been seen yet; it stays so for an all-zero patch.
    int top = -1, bottom = -1;
    // The column buffer is reused between calls, so it is zeroed and sized to this patch's width
    // each time.
    columns.assign(size_t(patch.cols), 0);
    for (int y = 0; y < patch.rows; ++y) {
        const uchar *row = patch.ptr<uchar>(y);
        if (!anySet(row, patch.cols))
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        // After the loop, a column is non-zero when any set row has a set pixel in it.
        for (int x = 0; x < patch.cols; ++x)
            columns[size_t(x)] |= row[x];
    }
    if (top < 0)
        return cv::Rect();
    // Both scans stop inside the row, because top >= 0 means at least one column is set. E.g. set
    // pixels at (3, 1) and (6, 4) give Rect(3, 1, 4, 4).
    int left = 0, right = patch.cols - 1;
    while (!columns[size_t(left)])
        ++left;
    while (!columns[size_t(right)])
        --right;
    return cv::Rect(left, top, right - left + 1, bottom - top + 1);
}

// The size is given in pixels, so the label boxes keep their size in view pixels whatever the
// screen's resolution. The family list is tried in order until a font with the glyphs is found.
QFont viewFont(int pixelSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans CJK TC")});
    f.setPixelSize(pixelSize);
    f.setWeight(50);
    return f;
}

// The set and step the regions are read from.
const DetectionSet *sceneSet(const CameraViewScene &s)
{
    // The template source shows the editor's copy of the set while there is one. Every other case
    // reads the running set, which may be null; regionCount then gives 0.
    if (s.pictureSource == CameraViewScene::SourceTemplate && s.edited)
        return s.edited;
    return s.running;
}

int sceneStep(const CameraViewScene &s)
{
    // The editor's step belongs to the template source, and the step being detected belongs to the
    // live and closed pictures.
    return s.pictureSource == CameraViewScene::SourceTemplate ? s.editedStep : s.currentDetect;
}

bool validStep(int step)
{
    return step >= 0 && step < DetectionSet::kSteps;
}

int regionCount(const DetectionSet *set, int step)
{
    if (!set || !validStep(step))
        return 0;
    // Capped at kMaxRois, so any k below the count also stays inside the per-region arrays
    // (function, roiOK, roiValue).
    return std::min(int(set->rois[step].size()), int(DetectionSet::kMaxRois));
}

// The selected region of the template source, -1 when none (or out of range).
int templateSelection(const CameraViewScene &s, int count)
{
    // Only the template source has a selection; on every other source all regions count as
    // unselected.
    if (s.pictureSource != CameraViewScene::SourceTemplate)
        return -1;
    return s.selectedRoi >= 0 && s.selectedRoi < count ? s.selectedRoi : -1;
}

bool regionDrawn(const CameraViewScene &s, const DetectionSet &set, int step, int k, int selected)
{
    // In the template source every region is drawn when none is selected or moveMode is 2, and
    // otherwise only the selected one. The other sources hide the FnPosition regions.
    if (s.pictureSource == CameraViewScene::SourceTemplate)
        return selected < 0 || s.moveMode == 2 || k == selected;
    return set.function[step][k] != DetectionSet::FnPosition;
}

QString numberText(int v)
{
    return QString::number(v);
}

} // namespace

// Goes through WindowSettings, so both overloads take the same four display values.
void CameraViewScene::setSystemValues(const SysParam &params)
{
    setSystemValues(WindowSettings::from(params));
}

void CameraViewScene::setSystemValues(const WindowSettings &settings)
{
    realtimeRoi = settings.realtimeRoi;
    showAllParams = settings.showAllParams;
    filterSize = settings.filterSize;
    alarmArea = settings.alarmArea;
}

// Only copied here; paint applies them, and only when shownCamera is set.
void CameraViewScene::setZoom(const ViewZoom &zoom)
{
    zoomFactor = zoom.factor();
    panOffset = zoom.offset();
}

// What one full paint works with.
struct CameraViewPainter::Pass {
    // A reference to the scene: a Pass lives only for the paint that made it.
    const CameraViewScene &scene;
    QSize view;
    QSize image;
    float sx = 1;
    float sy = 1;
    const DetectionSet *set = nullptr;
    int step = 0;
    int count = 0;
    int selected = -1;
    // The painter's buffers are reused across paints. cv::Mat::create allocates again only when
    // the size or type changes.
    MarkWork *work = nullptr;

    QRectF toView(const cv::Rect &r) const
    {
        // Image coordinates to view coordinates, before the painter's zoom and pan are applied on
        // top.
        return QRectF(r.x * qreal(sx), r.y * qreal(sy), r.width * qreal(sx), r.height * qreal(sy));
    }

    // The bounding rectangle of region k inside the image.
    cv::Rect bounds(int k) const
    {
        // A missing shape gives an empty rectangle, which mark() then skips.
        const ROIInterface *shape = set->roi(step, k);
        if (!shape)
            return cv::Rect();
        // Clipped to the image, so a region reaching past an edge marks only its inside part, and
        // one wholly outside gives an empty rectangle.
        return cv::Rect(shape->x(), shape->y(), shape->width(), shape->height())
            & cv::Rect(0, 0, image.width(), image.height());
    }

    // Paints the non-zero pixels of marks inside rect in colour, scaled like the frame: a
    // small image of the part of rect where marks are set, built in the reused buffer.
    void mark(QPainter &painter, const cv::Mat &marks, cv::Rect rect, quint32 colour) const
    {
        // The marks must be one 8-bit channel with the frame's exact size, because rect is in
        // frame coordinates; anything else draws nothing.
        if (marks.empty() || marks.type() != CV_8UC1 || marks.cols != image.width()
            || marks.rows != image.height() || rect.empty())
            return;
        const cv::Mat patch = marks(rect);
        // Only the set part of the region is turned into the overlay, so an almost empty region
        // costs a small image.
        const cv::Rect used = setBounds(patch, work->columns);
        if (used.empty())
            return;
        const cv::Mat part = patch(used);
        // One 32-bit word per pixel, read below as premultiplied ARGB. Unset pixels stay 0 (fully
        // transparent), so the frame shows through them.
        work->overlay.create(part.rows, part.cols, CV_32SC1);
        for (int y = 0; y < part.rows; ++y) {
            const uchar *in = part.ptr<uchar>(y);
            quint32 *out = work->overlay.ptr<quint32>(y);
            for (int x = 0; x < part.cols; ++x)
                out[x] = in[x] ? colour : 0u;
        }
        // The QImage wraps the overlay buffer without copying; it is drawn at once, before the
        // next mark can change the buffer.
        const QImage overlay(work->overlay.data, part.cols, part.rows, int(work->overlay.step),
                             QImage::Format_ARGB32_Premultiplied);
        // Both offsets are added back to reach frame coordinates. E.g. rect at (100, 50) and used
        // (3, 1, 4, 4) give Rect(103, 51, 4, 4), which is (51.5, 25.5, 2, 2) in the view at sx =
        // sy = 0.5.
        painter.drawImage(toView(cv::Rect(rect.x + used.x, rect.y + used.y, used.width, used.height)), overlay);
    }
};

CameraViewPainter::CameraViewPainter()
    : m_font(viewFont(30))
    , m_legendFont(viewFont(20))
{
    const QFontMetricsF fm(m_font);
    // Centres the font's line height in the label box; a font taller than the box gives a negative
    // offset, so the text spills equally above and below it.
    m_labelTop = (kLabelHeight - fm.height()) / 2;
    // The baseline offset labelBitmap draws at, so the glyphs sit at the top of the bitmap.
    m_ascent = fm.ascent();
}

// Gives an image for the frame, or a null image for an empty frame, a frame that is not 2-D, or an
// unlisted type. The image points into the frame's memory or into m_display, so it is good only
// until the frame changes or the next call widens another frame.
QImage CameraViewPainter::displayImage(const cv::Mat &frame)
{
    if (frame.empty() || frame.dims != 2)
        return QImage();
    switch (frame.type()) {
    case CV_8UC4:
        return frameImage(frame);
    case CV_8UC1:
    case CV_8UC3:
        // Qt would widen a grey image itself, into a temporary of the frame's size at every
        // draw; widening it here reuses one buffer and lets the draw take its fast path.
        m_display.create(frame.rows, frame.cols, CV_8UC4);
        // Three-channel BGR frames are widened the same way, so every frame that reaches the draw
        // is four bytes per pixel.
        cv::cvtColor(frame, m_display, frame.channels() == 1 ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA);
        return frameImage(m_display);
    default:
        return QImage();
    }
}

// Wraps the matrix without copying. The row step is passed as bytes per line, so padded rows are
// read right.
QImage CameraViewPainter::frameImage(const cv::Mat &frame)
{
    if (frame.empty() || frame.dims != 2)
        return QImage();
    switch (frame.type()) {
    case CV_8UC1:
        return QImage(frame.data, frame.cols, frame.rows, int(frame.step), QImage::Format_Grayscale8);
    case CV_8UC4:
        // Blue, green, red, unused in memory order: what RGB32 reads on a little-endian machine.
        return QImage(frame.data, frame.cols, frame.rows, int(frame.step), QImage::Format_RGB32);
    case CV_8UC3:
        return QImage(frame.data, frame.cols, frame.rows, int(frame.step), QImage::Format_BGR888);
    default:
        return QImage();
    }
}

// Stored pictures never get regions; the template always does. The closed and live pictures depend
// on the screen mode.
bool CameraViewPainter::drawsRegions(const CameraViewScene &s)
{
    switch (s.pictureSource) {
    case CameraViewScene::SourceTemplate:
        return true;
    case CameraViewScene::SourceClosed:
    case CameraViewScene::SourceLive:
        break;
    default:
        return false;  // the stored pictures are shown bare
    }
    switch (s.screenMode) {
    case ScreenMode::Monitoring:
        // Monitoring draws regions only when the real-time region option is on.
        return s.realtimeRoi;
    case ScreenMode::ResultShown:
        return true;
    case ScreenMode::NgAlarm:
        return s.pictureSource == CameraViewScene::SourceLive;
    case ScreenMode::Editing:
        return false;
    }
    // Reached only with a screen mode outside the listed values.
    return false;
}

// The limits part of a label. Similarity shows B, spot shows "B--C", defect shows the alarm area
// unless all parameters are shown, and the other functions show C.
QString CameraViewPainter::limitText(int function, int paramB, int paramC, bool showAllParams, int alarmArea)
{
    switch (function) {
    case DetectionSet::FnSimilarity:
        return numberText(paramB);
    case DetectionSet::FnSpot:
        return QStringLiteral("%1--%2").arg(paramB).arg(paramC);
    case DetectionSet::FnTemperature: {
        // Signed low halves. With a limit below zero the two are joined by a dash of their own,
        // so that "-20" and "120" never read as one number (as on the stored pictures).
        const int low = int(qint16(quint16(paramB & 0xffff)));
        const int high = int(qint16(quint16(paramC & 0xffff)));
        const QString sep = low < 0 || high < 0 ? QStringLiteral("\u2013") : QStringLiteral("--");
        return QStringLiteral("%1%2%3").arg(low).arg(sep).arg(high);
    }
    case DetectionSet::FnDefect:
        if (!showAllParams)
            return numberText(alarmArea);
        return numberText(paramC);
    default:
        return numberText(paramC);
    }
}

// Monitoring always outlines in dark blue. Otherwise, missing results or an index out of range
// count as OK.
QColor CameraViewPainter::outlineColour(const CameraViewScene &s, int step, int k)
{
    if (s.screenMode == ScreenMode::Monitoring)
        return QColor(Qt::darkBlue);
    const DetectionSet *set = sceneSet(s);
    const bool roiOk = !s.results || !validStep(step) || k < 0 || k >= DetectionSet::kMaxRois
        || s.results->roiOK[step][k] != 0;
    const bool temperature = set && validStep(step) && k >= 0 && k < DetectionSet::kMaxRois
        && set->function[step][k] == DetectionSet::FnTemperature;
    // Tested before the OK cases, so a cleared panel shows its NG regions in the cleared colour
    // even when the camera reads OK again.
    if (s.panelFrame == CameraViewScene::FrameCleared && !roiOk)
        return clearedColour();  // NG found, then cleared by the operator: not OK
    // With the camera OK, an NG region is still green unless it is a temperature region. E.g. an
    // NG spot region is green, and the same NG in a temperature region stays red.
    if (roiOk || (s.cameraOk && !temperature))
        return QColor(Qt::green);
    return QColor(Qt::red);
}

// One label per drawn region, in view coordinates. None when regions are not drawn, there are no
// regions, there is no frame, or the view is empty.
QVector<CameraViewPainter::Label> CameraViewPainter::labels(const CameraViewScene &s, QSize view)
{
    QVector<Label> out;
    const DetectionSet *set = sceneSet(s);
    const int step = sceneStep(s);
    const int count = regionCount(set, step);
    if (!drawsRegions(s) || count == 0 || s.frame.empty() || view.isEmpty())
        return out;
    const float sx = float(view.width()) / float(s.frame.cols);
    const float sy = float(view.height()) / float(s.frame.rows);
    const int selected = templateSelection(s, count);
    // With 10 regions or fewer, each label is "number: limits / value", e.g. "3: 50--200 / 87 ".
    // With more, it is the short "number: value".
    const bool withLimits = count < 11;

    for (int k = 0; k < count; ++k) {
        // With a selection, only the selected region is labelled, even when moveMode 2 draws every
        // outline.
        if (selected >= 0 ? k != selected : !regionDrawn(s, *set, step, k, selected))
            continue;
        const ROIInterface *shape = set->roi(step, k);
        if (!shape)
            continue;
        // Without results the value reads 0.
        const int value = s.results ? s.results->roiValue[step][k] : 0;
        Label l;
        l.roi = k;
        l.colour = outlineColour(s, step, k);
        if (withLimits) {
            l.text = QStringLiteral("%1: %2 / %3 ")
                         .arg(numberText(k + 1),
                              limitText(set->function[step][k], set->paramB[step][k], set->paramC[step][k],
                                        s.showAllParams, s.alarmArea),
                              numberText(value));
        } else {
            // Regions are numbered from 1 on screen, though k starts at 0.
            l.text = QStringLiteral("%1: %2").arg(numberText(k + 1), numberText(value));
        }
        if (selected >= 0) {
            // The selected region's label sits at a fixed place near the top middle, not at its
            // region.
            l.box = QRect(view.width() / 2 - 100, 5, kLabelWidth, kLabelHeight);
        } else {
            const QPoint o = shape->origin();
            const int x = int(o.x() * sx) + 10;
            const int y = int(o.y() * sy);
            // The label goes 10 px right of the region's origin and 26 px above it. Near the top
            // (y < 27) it goes at the origin instead, so it stays in view; e.g. origin y 200 at sy
            // 0.5 gives y 100 and a box top of 74.
            l.box = QRect(x, y < 27 ? y : y - 26, kLabelWidth, kLabelHeight);
        }
        out.append(l);
    }
    return out;
}

// Picks the plate from the text colour's relative luminance (linearised sRGB, standard weights).
// Green gives 0.7152 and red 0.2126, both at or above the threshold, so both get kLabelPlate. Dark
// blue gives about 0.016, so it gets kLightLabelPlate.
QRgb CameraViewPainter::labelPlate(const QColor &text)
{
    // Relative luminance: the plate is the one of black and white the text contrasts more with.
    const double y = 0.2126 * linear(text.redF()) + 0.7152 * linear(text.greenF()) + 0.0722 * linear(text.blueF());
    return y < kDarkTextLuminance ? kLightLabelPlate : kLabelPlate;
}

// Renders the text on its plate into an image one text advance plus the padding wide and one line
// high, then crops it to the pixels with non-zero alpha. An empty result is a null image. offset
// keeps the crop's corner, so the cropped image lands where the full one would.
CameraViewPainter::LabelBitmap CameraViewPainter::labelBitmap(const Label &label) const
{
    const QFontMetricsF fm(m_font);
    QImage full(QSize(int(std::ceil(fm.horizontalAdvance(label.text))) + 2 * kLabelPlatePadding,
                      int(std::ceil(fm.height()))),
                QImage::Format_ARGB32_Premultiplied);
    // A plate under the text: the label reads on a bright part as on a dark one.
    full.fill(QColor::fromRgba(labelPlate(label.colour)));  // converted to premultiplied
    QPainter p(&full);
    p.setFont(m_font);
    p.setPen(label.colour);
    p.drawText(QPointF(kLabelPlatePadding, m_ascent), label.text);
    p.end();
    // Only the inked part is kept: fewer pixels to blend at every paint.
    const cv::Mat argb(full.height(), full.width(), CV_8UC4, full.bits(), size_t(full.bytesPerLine()));
    cv::Mat alpha;
    cv::extractChannel(argb, alpha, 3);
    const cv::Rect ink = cv::boundingRect(alpha);
    LabelBitmap out;
    if (ink.empty())
        return out;
    // A copy, because full is destroyed on return and out.image must not point into it.
    out.image = full.copy(ink.x, ink.y, ink.width, ink.height);
    out.offset = QPoint(ink.x, ink.y);
    return out;
}

void CameraViewPainter::drawLabel(QPainter &painter, const Label &label)
{
    // Left-aligned, vertically centred in the box; a glyph taller than the box is not cut.
    const QPointF at(label.box.left(), label.box.top() + m_labelTop);
    // Without scaling or rotation, the label is a cached bitmap drawn at whole pixels. Under the
    // zoom, the text is drawn from a QStaticText, so it is scaled rather than the bitmap being
    // stretched.
    if (painter.transform().type() <= QTransform::TxTranslate) {
        // Keyed by colour and text together: the same text in another colour needs its own bitmap,
        // because the plate depends on the colour.
        const LabelKey key(label.colour.rgb(), label.text);
        auto cached = m_labelImages.find(key);
        if (cached == m_labelImages.end()) {
            // The cache is dropped whole once it holds more than 512 bitmaps, which bounds its
            // memory; the labels in use are rebuilt at the next paints.
            if (m_labelImages.size() > 512)
                m_labelImages.clear();
            cached = m_labelImages.insert(key, labelBitmap(label));
        }
        // A null image means the text had no ink, and nothing is drawn.
        if (!cached->image.isNull())
            painter.drawImage(QPoint(qRound(at.x()), qRound(at.y())) + cached->offset, cached->image);
        return;
    }
    // Laid out once per text.
    auto it = m_texts.find(label.text);
    if (it == m_texts.end()) {
        // The same whole drop, at more than 1024 laid-out texts.
        if (m_texts.size() > 1024)
            m_texts.clear();
        QStaticText text(label.text);
        text.setTextFormat(Qt::PlainText);
        text.setPerformanceHint(QStaticText::AggressiveCaching);
        text.prepare(painter.transform(), m_font);
        it = m_texts.insert(label.text, text);
    }
    const QSizeF textSize = it->size();
    // The plate matches the bitmap path: the text width plus the padding on both sides, and one
    // text height.
    painter.fillRect(QRectF(at.x(), at.y(), textSize.width() + 2 * kLabelPlatePadding, textSize.height()),
                     QColor::fromRgba(labelPlate(label.colour)));
    painter.setPen(label.colour);
    painter.drawStaticText(at + QPointF(kLabelPlatePadding, 0), *it);
}

// Only the stored NG pictures come from s.frame, widened like a live frame. The record sources
// show s.recordPicture as it was set. These sources get no panel frame.
void CameraViewPainter::paint(QPainter &painter, QSize view, const CameraViewScene &s)
{
    if (view.isEmpty())
        return;
    switch (s.pictureSource) {
    case CameraViewScene::SourceNgPictures:
    case CameraViewScene::SourceOkRecord:
    case CameraViewScene::SourceNgRecord: {
        // A stored picture, bare. A record source shows nothing until a picture is loaded.
        const QImage picture = s.pictureSource == CameraViewScene::SourceNgPictures
                                   ? displayImage(s.frame)
                                   : s.recordPicture;
        if (picture.isNull())
            return;
        painter.save();
        if (s.shownCamera) {
            painter.translate(s.panOffset);
            painter.scale(s.zoomFactor, s.zoomFactor);
        }
        painter.drawImage(QRect(QPoint(0, 0), view), picture);
        painter.restore();
        return;
    }
    default:
        paintFull(painter, view, s);
    }
}

void CameraViewPainter::paintFull(QPainter &painter, QSize view, const CameraViewScene &s)
{
    const QImage frame = displayImage(s.frame);
    if (frame.isNull())
        return;

    // Aggregate initialisation fills scene, view and image; the fields after them are set below.
    Pass pass{s, view, frame.size()};
    // E.g. a 1280 x 1024 frame in a 640 x 512 view gives sx = sy = 0.5; the scale factors differ
    // when the view's aspect differs.
    pass.sx = float(view.width()) / float(frame.width());
    pass.sy = float(view.height()) / float(frame.height());
    pass.set = sceneSet(s);
    pass.step = sceneStep(s);
    pass.count = regionCount(pass.set, pass.step);
    pass.selected = templateSelection(s, pass.count);
    pass.work = &m_mark;
    const bool templateSource = s.pictureSource == CameraViewScene::SourceTemplate;

    painter.save();
    // The zoom is set before anything is drawn, so the marks, outlines and labels move with the
    // picture. The panel frame is drawn after restore, so it stays on the view's border.
    if (s.shownCamera) {
        painter.translate(s.panOffset);
        painter.scale(s.zoomFactor, s.zoomFactor);
    }

    // The frame, scaled to the view in one step.
    painter.drawImage(QRect(QPoint(0, 0), view), frame);

    // Pixel marks, in the order they replace each other: NG spots, ignored points, preview.
    const cv::Mat *found = s.results ? &s.results->resultImage : nullptr;
    // Red spots show only in the NG alarm's live view, on blink phase 1, so they flash with the
    // alarm timer. They are drawn only inside regions whose roiOK is 0.
    if (found && s.screenMode == ScreenMode::NgAlarm && s.pictureSource == CameraViewScene::SourceLive
        && s.blinkPhase == 1 && validStep(pass.step)) {
        for (int k = 0; k < pass.count; ++k) {
            if (s.results->roiOK[pass.step][k] == 0)
                pass.mark(painter, *found, pass.bounds(k), kRedMark);
        }
    }
    // The ignored points are shown over every region of the template, drawn after the NG spots, so
    // they cover them.
    if (templateSource && !s.ignoreImage.empty()) {
        for (int k = 0; k < pass.count; ++k)
            pass.mark(painter, s.ignoreImage, pass.bounds(k), kCyanMark);
    }
    // The preview shows the result image inside the selected region only, and needs that index to
    // be a region of the current count.
    if (found && s.previewMarked && s.selectedRoi >= 0 && s.selectedRoi < pass.count)
        pass.mark(painter, *found, pass.bounds(s.selectedRoi), kCyanMark);

    if (drawsRegions(s) && pass.count > 0) {
        // Outlines.
        for (int k = 0; k < pass.count; ++k) {
            if (!regionDrawn(s, *pass.set, pass.step, k, pass.selected))
                continue;
            const ROIInterface *shape = pass.set->roi(pass.step, k);
            if (!shape)
                continue;
            // Pen width 3, in view pixels before the zoom.
            painter.setPen(QPen(outlineColour(s, pass.step, k), 3));
            shape->drawScaled(painter, pass.sx, pass.sy);
        }
        // Labels.
        painter.setFont(m_font);
        // labels() works out the set, step and selection again from the scene. The labels are
        // drawn after all outlines, so no outline crosses their text.
        for (const Label &l : labels(s, view))
            drawLabel(painter, l);
        // Size guides of the defect regions: filter size and alarm area, in view pixels.
        if (templateSource) {
            for (int k = 0; k < pass.count; ++k) {
                if (pass.set->function[pass.step][k] != DetectionSet::FnDefect
                    || !regionDrawn(s, *pass.set, pass.step, k, pass.selected))
                    continue;
                const ROIInterface *shape = pass.set->roi(pass.step, k);
                if (!shape)
                    continue;
                // Region parameters are used when all parameters are shown, and the global filter
                // size and alarm area otherwise, as in limitText.
                const qreal filter = s.showAllParams ? pass.set->paramA[pass.step][k] : s.filterSize;
                const qreal area = s.showAllParams ? pass.set->paramC[pass.step][k] : s.alarmArea;
                // The alarm area as a square, e.g. area 400 gives a 20 px side. Both guide sizes
                // are in view pixels and are not scaled by sx or sy.
                const qreal side = std::sqrt(std::max<qreal>(area, 0));
                // The squares sit a quarter of the region's width left and right of its centre,
                // e.g. x 100 and width 80 put them at image x 120 and 160 (60 and 80 at sx = 0.5).
                // cx is in image pixels, but cy is already scaled.
                const qreal cx = shape->x() + shape->width() / 2.0;
                const qreal cy = (shape->y() + shape->height() / 2.0) * pass.sy;
                const qreal quarter = shape->width() / 4.0;
                const QPointF left((cx - quarter) * pass.sx, cy);
                const QPointF right((cx + quarter) * pass.sx, cy);
                painter.fillRect(QRectF(left.x() - filter / 2, left.y() - filter / 2, filter, filter), Qt::blue);
                painter.fillRect(QRectF(right.x() - side / 2, right.y() - side / 2, side, side), kGuideAreaColour);
            }
        }
    }

    // The shape being drawn.
    if (s.newShape) {
        painter.setPen(QPen(Qt::magenta, 3));
        s.newShape->drawScaled(painter, pass.sx, pass.sy);
    }
    if (!s.polygon.isEmpty()) {
        QPolygonF line;
        line.reserve(s.polygon.size());
        for (const QPoint &p : s.polygon)
            line.append(QPointF(int(p.x() * pass.sx), int(p.y() * pass.sy)));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::magenta, 2));
        painter.drawPolyline(line);
        painter.setPen(QPen(Qt::cyan, 2));
        painter.drawEllipse(line.first(), 5.0, 5.0);
    }

    // Legend of the guides.
    if (templateSource) {
        // The legend sits at the bottom left: its two lines are 80 and 40 px above the bottom
        // edge, with 25 px swatches at x 160.
        const int h = view.height();
        painter.setFont(m_legendFont);
        painter.setPen(QColor(Qt::blue));
        painter.drawText(QRect(10, h - 80, 150, 25), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         QStringLiteral("%1 :").arg(Text(kFilterSizeText)));
        painter.fillRect(QRect(160, h - 80, 25, 25), Qt::blue);
        painter.setPen(kGuideAreaColour);
        painter.drawText(QRect(10, h - 40, 150, 25), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         QStringLiteral("%1 :").arg(Text(kAreaText)));
        painter.fillRect(QRect(160, h - 40, 25, 25), kGuideAreaColour);
    }
    painter.restore();
    // After restore, so the frame ignores the zoom and pan.
    paintFrame(painter, view, s);
}

void CameraViewPainter::paintFrame(QPainter &painter, QSize view, const CameraViewScene &s)
{
    // FrameNg draws red; any other frame value draws the cleared colour.
    if (s.panelFrame == CameraViewScene::FrameNone)
        return;
    const QColor colour = s.panelFrame == CameraViewScene::FrameNg ? QColor(Qt::red) : clearedColour();
    const int w = kFrameWidth;
    painter.save();
    painter.setPen(QPen(colour, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // The stroke is centred on its path, so a path w/2 inside the edge keeps the whole width
    // inside the view.
    painter.drawRect(QRectF(w / 2.0, w / 2.0, view.width() - w, view.height() - w));
    if (!s.frameText.isEmpty()) {
        painter.setFont(m_legendFont);
        const QFontMetrics fm(m_legendFont);
        // The text plate sits inside the border at the top-left corner, in the frame's colour,
        // with black text centred in it.
        const QRect plate(w, w, fm.horizontalAdvance(s.frameText) + 2 * w, fm.height() + w);
        painter.fillRect(plate, colour);
        painter.setPen(Qt::black);
        painter.drawText(plate, Qt::AlignCenter, s.frameText);
    }
    painter.restore();
}
