/*
 * Records what a QPainter draws so it can be replayed later, part by part. record() and
 * recordRegions() each put a short-lived ShapeRecordingEngine behind a RecordingDevice, and
 * QPainter hands that engine every primitive. Each primitive is copied into the list for its type
 * and described by an Op that holds offsets into that list and into the style table. m_parts holds
 * each part's first op, so parts follow one another in m_ops and a part ends where the next
 * begins. play() walks one part's ops and makes the matching QPainter call for each.
 */
#include "shaperecording.h"

#include "resultimagepainter.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

// Records every primitive into a ShapeRecording. It claims every feature, so QPainter hands
// primitives over as they were drawn, without emulating anything.
class ShapeRecordingEngine : public QPaintEngine {
public:
    // out is kept as a raw pointer and written on every primitive, so it must outlive the engine's
    // painting.
    explicit ShapeRecordingEngine(ShapeRecording *out) : QPaintEngine(QPaintEngine::AllFeatures), m_out(out) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // QPainter reports state lazily, just before a primitive, and only pen and brush are kept. A
    // change to either clears m_styleValid, so the next primitive appends a new Style. Three
    // rects, then a pen change, then a line give two styles: the rect op on style 0 and the line
    // op on style 1.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyPen)
            m_pen = state.pen();
        if (state.state() & QPaintEngine::DirtyBrush)
            m_brush = state.brush();
        m_styleValid = m_styleValid && !(state.state() & (QPaintEngine::DirtyPen | QPaintEngine::DirtyBrush));
    }
    void drawRects(const QRect *rects, int count) override { add(ShapeRecording::Rects, m_out->m_rects, rects, count); }
    void drawRects(const QRectF *rects, int count) override { add(ShapeRecording::RectsF, m_out->m_rectsF, rects, count); }
    void drawLines(const QLine *lines, int count) override { add(ShapeRecording::Lines, m_out->m_lines, lines, count); }
    void drawLines(const QLineF *lines, int count) override { add(ShapeRecording::LinesF, m_out->m_linesF, lines, count); }
    void drawEllipse(const QRect &r) override { add(ShapeRecording::Ellipse, m_out->m_rects, &r, 1); }
    void drawEllipse(const QRectF &r) override { add(ShapeRecording::EllipseF, m_out->m_rectsF, &r, 1); }
    void drawPoints(const QPoint *points, int count) override { add(ShapeRecording::Points, m_out->m_points, points, count); }
    void drawPoints(const QPointF *points, int count) override { add(ShapeRecording::PointsF, m_out->m_pointsF, points, count); }
    void drawPolygon(const QPoint *points, int count, PolygonDrawMode mode) override
    {
        add(ShapeRecording::Polygon, m_out->m_points, points, count, int(mode));
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        add(ShapeRecording::PolygonF, m_out->m_pointsF, points, count, int(mode));
    }
    void drawPath(const QPainterPath &path) override { add(ShapeRecording::Path, m_out->m_paths, &path, 1); }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    // Forces a new Style for the next primitive even when QPainter reports no pen or brush change,
    // so each region's ops start on a style entry of their own.
    void newPart() { m_styleValid = false; }

private:
    template <typename T>
    void add(ShapeRecording::Kind kind, QVector<T> &list, const T *items, int count, int mode = 0)
    {
        if (!m_styleValid) {
            m_out->m_styles.append({m_pen, m_brush});
            m_styleValid = true;
        }
        ShapeRecording::Op op{kind, m_out->m_styles.size() - 1, list.size(), count, mode};
        for (int i = 0; i < count; ++i)
            list.append(items[i]);
        m_out->m_ops.append(op);
    }

    ShapeRecording *m_out;
    QPen m_pen;
    QBrush m_brush;
    bool m_styleValid = false;
};

namespace {

// Routes every painter opened on it to the given engine and reports a fixed 96-dpi device of 1 <<
// 20 pixels a side.
class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(ShapeRecordingEngine *engine) : m_engine(engine) {}
    QPaintEngine *paintEngine() const override { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: case PdmHeight: return 1 << 20;
        // Millimetres from pixels at 96 dpi: 1048576 * 254 / 960 = 277435 in integer arithmetic.
        case PdmWidthMM: case PdmHeightMM: return (1 << 20) * 254 / 960;
        case PdmNumColors: return 0;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    ShapeRecordingEngine *m_engine;
};

} // namespace

// The part's start is appended first, so a null draw still makes an empty part: parts [0, 5] with
// five ops become [0, 5, 5].
void ShapeRecording::record(const std::function<void(QPainter &)> &draw, const QPen &pen, const QBrush &brush)
{
    m_parts.append(m_ops.size());
    if (!draw)
        return;
    // Engine, device and painter live for this call only; p is destroyed first, so the painter
    // ends while the engine still exists.
    ShapeRecordingEngine engine(this);
    RecordingDevice device(&engine);
    QPainter p(&device);
    p.setPen(pen);
    p.setBrush(brush);
    draw(p);
}

void ShapeRecording::recordRegions(const QVector<AnnotatedRegion> &regions)
{
    ShapeRecordingEngine engine(this);
    RecordingDevice device(&engine);
    QPainter p(&device);
    // A region without drawShape still takes a part number, keeping part r in step with region r.
    for (const AnnotatedRegion &region : regions) {
        m_parts.append(m_ops.size());
        if (!region.drawShape)
            continue;
        p.setPen(QPen(region.ok ? Qt::green : Qt::red, 1));
        p.setBrush(Qt::NoBrush);
        engine.newPart();
        region.drawShape(p);
    }
}

void ShapeRecording::play(QPainter &painter, int part) const
{
    if (part < 0 || part >= m_parts.size())
        return;
    const int from = m_parts[part];
    // With m_parts [0, 3, 3] and seven ops, part 0 plays ops 0 to 2, part 1 nothing, part 2 ops 3
    // to 6.
    const int to = part + 1 < m_parts.size() ? m_parts[part + 1] : m_ops.size();
    if (from >= to)
        return;
    painter.save();
    // -1 matches no style index, so the first op always sets pen and brush; later ops change them
    // only when their index differs.
    int style = -1;
    for (int i = from; i < to; ++i) {
        const Op &op = m_ops[i];
        if (op.style != style) {
            style = op.style;
            painter.setPen(m_styles[style].pen);
            painter.setBrush(m_styles[style].brush);
        }
        switch (op.kind) {
        case Rects: painter.drawRects(m_rects.constData() + op.first, op.count); break;
        case RectsF: painter.drawRects(m_rectsF.constData() + op.first, op.count); break;
        case Lines: painter.drawLines(m_lines.constData() + op.first, op.count); break;
        case LinesF: painter.drawLines(m_linesF.constData() + op.first, op.count); break;
        case Ellipse: painter.drawEllipse(m_rects[op.first]); break;
        case EllipseF: painter.drawEllipse(m_rectsF[op.first]); break;
        case Points: painter.drawPoints(m_points.constData() + op.first, op.count); break;
        case PointsF: painter.drawPoints(m_pointsF.constData() + op.first, op.count); break;
        case Path: painter.drawPath(m_paths[op.first]); break;
        case Polygon:
        case PolygonF: {
            // Polyline and convex modes go back to their own QPainter calls and the rest go by
            // fill rule, so the target sees the mode the shape used.
            const auto mode = QPaintEngine::PolygonDrawMode(op.mode);
            if (op.kind == Polygon) {
                const QPoint *pts = m_points.constData() + op.first;
                if (mode == QPaintEngine::PolylineMode)
                    painter.drawPolyline(pts, op.count);
                else if (mode == QPaintEngine::ConvexMode)
                    painter.drawConvexPolygon(pts, op.count);
                else
                    painter.drawPolygon(pts, op.count, mode == QPaintEngine::WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
            } else {
                const QPointF *pts = m_pointsF.constData() + op.first;
                if (mode == QPaintEngine::PolylineMode)
                    painter.drawPolyline(pts, op.count);
                else if (mode == QPaintEngine::ConvexMode)
                    painter.drawConvexPolygon(pts, op.count);
                else
                    painter.drawPolygon(pts, op.count, mode == QPaintEngine::WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
            }
            break;
        }
        }
    }
    painter.restore();
}
