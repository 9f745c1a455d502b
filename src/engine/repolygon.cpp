/*
 * RePolygon keeps a vertex list, capped at MAX_POLYGON_POINTS, together with a bounding rectangle
 * that updateBounds stores through setRect. Points come from JSON, from a text stream whose point
 * count and frame size come from a context object, or from a vertex list. They go back out as JSON
 * or as "count x y ..." text. Drawing, handle and body hit tests, mask rasterising with OpenCV,
 * and editing all read the same points. Only setPoints, fromJson, readText and moveBy recompute
 * the rectangle.
 */
#include "repolygon.h"

#include "enginetexts.h"

#include <QJsonArray>
#include <QPainter>
#include <QPolygon>
#include <QTextStream>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <limits>
#include <vector>

bool RePolygon::appendPoint(const QPoint &p)
{
    // A full list refuses the point, and fromJson stops at the first refusal, so extra entries are
    // dropped.
    if (points.size() >= MAX_POLYGON_POINTS)
        return false;
    points.append(p);
    return true;
}

void RePolygon::setPoints(const QVector<QPoint> &vertices)
{
    points = vertices.mid(0, MAX_POLYGON_POINTS);
    updateBounds();
}

void RePolygon::fromJson(const QJsonObject &json)
{
    points.clear();
    const QJsonArray array = json.value(QStringLiteral("points")).toArray();
    for (const QJsonValue &v : array) {
        const QJsonObject o = v.toObject();
        // A missing x or y reads as 0.
        if (!appendPoint(QPoint(o.value(QStringLiteral("x")).toInt(),
                                o.value(QStringLiteral("y")).toInt())))
            break;
    }
    updateBounds();
}

void RePolygon::readText(QTextStream &in, const QJsonObject &context)
{
    const int W = context.value(QStringLiteral("width")).toInt();
    const int H = context.value(QStringLiteral("height")).toInt();
    // The clamp keeps the count between 0 and the cap; a negative count reads no points, and any
    // pairs past the cap stay unread in the stream.
    const int count = std::clamp(context.value(QStringLiteral("pointCount")).toInt(), 0,
                                 int(MAX_POLYGON_POINTS));
    points.clear();
    points.reserve(count);
    for (int i = 0; i < count; ++i) {
        int x = 0, y = 0;
        in >> x >> y;
        points.append(QPoint(clampCoord(x, W), clampCoord(y, H)));
    }
    updateBounds();
}

void RePolygon::toJson(QJsonObject &out) const
{
    QJsonArray array;
    for (const QPoint &p : points) {
        QJsonObject o;
        o.insert(QStringLiteral("x"), p.x());
        o.insert(QStringLiteral("y"), p.y());
        array.append(o);
    }
    out.insert(QStringLiteral("points"), array);
}

QString RePolygon::toText() const
{
    // Count first, then one pair per point, each followed by a space: points (1,5) and (3,7) give
    // "2 1 5 3 7 ".
    QString text = QStringLiteral("%1 ").arg(points.size());
    for (const QPoint &p : points)
        text += QStringLiteral("%1 %2 ").arg(p.x()).arg(p.y());
    return text;
}

static void drawPoly(QPainter &painter, bool selected, const QPolygon &polygon)
{
    painter.save();
    QPen pen = painter.pen();
    // Selected polygons are drawn in magenta; others keep the painter's current colour.
    pen.setWidth(3);
    if (selected)
        pen.setColor(Qt::magenta);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(polygon);
    painter.restore();
}

void RePolygon::draw(QPainter &painter) const
{
    drawPoly(painter, isSelected(), QPolygon(points));
}

void RePolygon::drawScaled(QPainter &painter, float sx, float sy) const
{
    QPolygon scaled;
    scaled.reserve(points.size());
    for (const QPoint &p : points)
        scaled.append(QPoint(int(p.x() * sx), int(p.y() * sy)));
    drawPoly(painter, isSelected(), scaled);
}

bool RePolygon::hitHandle(const QPoint &p, int &code) const
{
    code = -1;
    if (!isSelected())
        return false;
    for (int i = 0; i < points.size(); ++i) {
        // The first vertex within 20 wins, and its index becomes the handle code for dragHandle.
        if (nearPoint(points[i], p, 20)) {
            code = i;
            return true;
        }
    }
    return false;
}

void RePolygon::updateBounds()
{
    if (points.isEmpty()) {
        setRect(0, 0, 0, 0);
        return;
    }
    int minX = std::numeric_limits<int>::max(), minY = minX;
    int maxX = std::numeric_limits<int>::min(), maxY = maxX;
    for (const QPoint &p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // A single point gives a 0 x 0 rectangle at that point, for which makeMask returns an empty
    // image.
    setRect(minX, minY, maxX - minX, maxY - minY);
}

bool RePolygon::hitBody(const QPoint &p) const
{
    // Bodies whose test rectangle is under 80 on either side use the rectangle; larger ones use
    // the polygon, where pointPolygonTest returns 0 on the edge, so edge points do not count.
    const QRect test(left() - 20, top() - 20, width() + 20, height() + 20);
    if (test.width() < 80 || test.height() < 80)
        return test.contains(p);
    std::vector<cv::Point> contour;
    contour.reserve(points.size());
    for (const QPoint &v : points)
        contour.emplace_back(v.x(), v.y());
    return cv::pointPolygonTest(contour, cv::Point2f(float(p.x()), float(p.y())), false) > 0;
}

cv::Mat RePolygon::makeMask() const
{
    if (width() <= 0 || height() <= 0)
        return cv::Mat();
    cv::Mat mask(height(), width(), CV_8UC1, cv::Scalar(0));
    std::vector<std::vector<cv::Point>> contours(1);
    contours[0].reserve(points.size());
    for (const QPoint &v : points)
        contours[0].emplace_back(v.x() - left(), v.y() - top());
    cv::fillPoly(mask, contours, cv::Scalar(255), cv::LINE_8);
    return mask;
}

void RePolygon::dragHandle(int code, const QPoint &from, const QPoint &to)
{
    if (code < 0 || code >= points.size())
        return;
    points[code] += to - from;
}

void RePolygon::nudgePart(int part, int button, int W, int H)
{
    if (part < 0 || part >= points.size())
        return;
    QPoint &p = points[part];
    switch (button) {
    // Buttons 0 to 3 move the point up, left, down and right by one pixel; any other value leaves
    // it untouched.
    case 0: p.ry() -= 1; break;
    case 1: p.rx() -= 1; break;
    case 2: p.ry() += 1; break;
    case 3: p.rx() += 1; break;
    default: return;
    }
    p = QPoint(clampCoord(p.x(), W), clampCoord(p.y(), H));
}

void RePolygon::moveBy(int dx, int dy, int W, int H)
{
    // The shift is shortened to keep the rectangle inside 0..W-1 and 0..H-1: with right 95, W 100
    // and dx 10, dx becomes 4.
    if (left() + dx < 0)
        dx = -left();
    if (top() + dy < 0)
        dy = -top();
    if (right() + dx >= W)
        dx = W - right() - 1;
    if (bottom() + dy >= H)
        dy = H - bottom() - 1;
    for (QPoint &p : points)
        p += QPoint(dx, dy);
    updateBounds();
}

QString RePolygon::shapeName(int language) const
{
    return Text(EngineTexts::ShapePolygon, language);
}
