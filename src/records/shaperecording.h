#pragma once

// The drawing of the regions' shapes of one step, recorded on the caller's thread and played
// later onto the result picture by the saver thread. A shape draws itself through QPainter
// (its own draw()); recording goes through a small paint engine that keeps every primitive with
// the pen and brush it was drawn with, in the integer or floating-point form it was given, so
// that playing it calls the target painter exactly as the shape would have. Transforms, clips
// and text are not recorded (shapes use none of them).
//
// Recording costs a few small copies per primitive: much less than painting or QPicture.

#include <QBrush>
#include <QLine>
#include <QPainterPath>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QVector>

#include <functional>

class QPainter;
struct AnnotatedRegion;

class ShapeRecording {
public:
    // Records draw(painter) as part number `part` (parts are recorded in order 0, 1, ...).
    // The painter starts each part with pen and brush.
    void record(const std::function<void(QPainter &)> &draw, const QPen &pen, const QBrush &brush);
    // Records one part per region with one painter, as the picture draws them one after the
    // other: part r is region r's drawShape, started with the region's pen (green OK, red NG,
    // width 1) and no brush.
    void recordRegions(const QVector<AnnotatedRegion> &regions);
    int partCount() const { return m_parts.size(); }
    // Plays one part onto painter (its state is saved and restored around).
    void play(QPainter &painter, int part) const;

private:
    friend class ShapeRecordingEngine;
    enum Kind { Rects, RectsF, Lines, LinesF, Ellipse, EllipseF, Polygon, PolygonF, Points, PointsF, Path };
    struct Op {
        Kind kind;
        int style;   // index into m_pens
        int first;   // index into the primitive list of its kind
        int count;
        int mode;    // polygon draw mode
    };
    struct Style {
        QPen pen;
        QBrush brush;
    };
    QVector<Op> m_ops;
    QVector<Style> m_styles;
    QVector<int> m_parts;  // first op of each part; a part ends where the next begins
    QVector<QRect> m_rects;
    QVector<QRectF> m_rectsF;
    QVector<QLine> m_lines;
    QVector<QLineF> m_linesF;
    QVector<QPoint> m_points;
    QVector<QPointF> m_pointsF;
    QVector<QPainterPath> m_paths;
};
