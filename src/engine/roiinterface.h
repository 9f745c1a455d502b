#pragma once

// The abstract region of interest: an operator-drawn area of a camera image inside which one
// detection algorithm runs. The QRect base is the shape's bounding rectangle (inclusive
// coordinates, as QRect has them). All coordinates are camera-image pixels.

#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <opencv2/core.hpp>

class QPainter;
class QTextStream;

class ROIInterface : public QRect {
public:
    // Shape type codes as stored in the database (3 is never used).
    enum Type { RectangleType = 1, PolygonType = 2, CircleType = 4 };

    ROIInterface() : QRect(0, 0, 0, 0) {}
    virtual ~ROIInterface();

    // Geometry from the JSON form (cloning, comparing; never stored on disk).
    virtual void fromJson(const QJsonObject &json) = 0;
    // Geometry from the shape text, the stream positioned after the first token (the point
    // count). context: "width", "height" (image size) and "pointCount". Out-of-image values
    // are clamped, never rejected.
    virtual void readText(QTextStream &in, const QJsonObject &context) = 0;
    virtual void toJson(QJsonObject &out) const = 0;
    // The shape text (starts with the point count).
    virtual QString toText() const = 0;
    virtual void draw(QPainter &painter) const = 0;
    virtual void drawScaled(QPainter &painter, float sx, float sy) const = 0;
    // Same type and geometry (compared through the JSON form).
    bool sameAs(const ROIInterface &other) const;
    // Handle under p (only while selected): code 0..7 of the 3 x 3 outer cells, -1 none.
    virtual bool hitHandle(const QPoint &p, int &code) const = 0;
    virtual void setSelected(bool on) = 0;
    virtual bool isSelected() const = 0;
    virtual void updateBounds() = 0;
    virtual bool hitBody(const QPoint &p) const = 0;
    // 8-bit mask of the bounding rectangle's size: 255 inside the shape, 0 outside.
    virtual cv::Mat makeMask() const = 0;
    virtual void dragHandle(int code, const QPoint &from, const QPoint &to) = 0;
    // button: 0..3 (+10/up, +1/left, -1/down, -10/right); W, H image size.
    virtual void nudgePart(int part, int button, int W, int H) = 0;
    virtual void moveBy(int dx, int dy, int W, int H) = 0;
    virtual QPoint origin() const = 0;
    virtual int shapeType() const = 0;
    // The shape's name in language.
    virtual QString shapeName(int language) const = 0;
    virtual int partCount() const = 0;

    // An empty shape of a type code: 2 polygon, 4 circle, anything else rectangle.
    static ROIInterface *create(int type);
    // A new shape of the same type and geometry (through the JSON form), not selected.
    ROIInterface *clone() const;
    // The shape as it is now, selection included, by plain copy: cheap enough for every result
    // picture, which draws such a copy later on another thread.
    virtual ROIInterface *duplicate() const = 0;

    // Shared clamping helpers: every clamped coordinate lies in [3, size - 3].
    static int clampCoord(int value, int size);
    static void clampRect(QRect &rect, int W, int H, bool keepSize);
    // Proximity helpers; the tolerance is clamped into [3, 50] first.
    static bool nearPoint(const QPoint &p, const QPoint &q, int tolerance);
    static bool nearEdge(int edge, int along, int across, int from, int to, int tolerance);
};
