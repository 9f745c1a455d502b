/*
 * Holds the non-virtual parts of the region base class: a factory from type codes, clone and
 * sameAs (both built only on each shape's toJson and fromJson), and clamping and proximity
 * helpers. Anything a shape leaves out of its JSON is neither copied by clone nor compared by
 * sameAs.
 */
#include "roiinterface.h"

#include "circle.h"
#include "clustomrect.h"
#include "repolygon.h"

#include <algorithm>
#include <cstdlib>

ROIInterface::~ROIInterface() = default;

ROIInterface *ROIInterface::create(int type)
{
    switch (type) {
    case PolygonType:
        return new RePolygon;
    case CircleType:
        return new Circle;
    // Every other code, including 1 and unused ones such as 0 or 3, gives a rectangle, so create
    // never returns null.
    default:
        return new ClustomRect;
    }
}

ROIInterface *ROIInterface::clone() const
{
    QJsonObject json;
    toJson(json);
    ROIInterface *copy = create(shapeType());
    copy->fromJson(json);
    // Needed so the copy's bounding rectangle follows its restored geometry.
    copy->updateBounds();
    return copy;
}

// With size 100: 2 gives 3, 50 stays 50, 99 gives 97.
int ROIInterface::clampCoord(int value, int size)
{
    if (value <= 2)
        return 3;
    if (value > size - 3)
        return size - 3;
    return value;
}

void ROIInterface::clampRect(QRect &rect, int W, int H, bool keepSize)
{
    int left = std::min(rect.left(), rect.right());
    int right = std::max(rect.left(), rect.right());
    int top = std::min(rect.top(), rect.bottom());
    int bottom = std::max(rect.top(), rect.bottom());
    const int maxX = W - 3;
    const int maxY = H - 3;
    // Shifts the rectangle instead of cutting it, so width and height survive: W 100, left -5,
    // right 20 becomes 3..28; the right and bottom corrections run last.
    if (keepSize) {
        if (left < 3) {
            right += 3 - left;
            left = 3;
        }
        if (top < 3) {
            bottom += 3 - top;
            top = 3;
        }
        if (right > maxX) {
            left -= right - maxX;
            right = maxX;
        }
        if (bottom > maxY) {
            top -= bottom - maxY;
            bottom = maxY;
        }
    } else {
        left = std::clamp(left, 3, std::max(3, maxX));
        right = std::clamp(right, 3, std::max(3, maxX));
        top = std::clamp(top, 3, std::max(3, maxY));
        bottom = std::clamp(bottom, 3, std::max(3, maxY));
    }
    rect.setCoords(left, top, right, bottom);
}

static int clampTolerance(int t)
{
    return std::clamp(t, 3, 50);
}

bool ROIInterface::nearPoint(const QPoint &p, const QPoint &q, int tolerance)
{
    const int t = clampTolerance(tolerance);
    return std::abs(p.x() - q.x()) < t && std::abs(p.y() - q.y()) < t;
}

bool ROIInterface::nearEdge(int edge, int along, int across, int from, int to, int tolerance)
{
    const int t = clampTolerance(tolerance);
    return std::abs(edge - along) < t && from <= across && across <= to;
}

bool ROIInterface::sameAs(const ROIInterface &other) const
{
    if (shapeType() != other.shapeType())
        return false;
    QJsonObject mine, theirs;
    toJson(mine);
    other.toJson(theirs);
    return mine == theirs;
}
