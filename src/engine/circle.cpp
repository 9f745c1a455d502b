/*
 * Keeps a circle or annulus region as centre xc, yc, outer radius r and inner radius rn, with the
 * inherited rectangle as its bounding square. restoreInvariant clamps the radii and rebuilds that
 * square after the radii or centre change. Values arrive through setCircle, JSON or a text line
 * whose last number packs both radii. Drawing, hit-testing and the mask read the four fields,
 * while updateBounds goes the other way, deriving r and the centre from a resized rectangle.
 */
#include "circle.h"

#include "enginetexts.h"

#include <QPainter>
#include <QTextStream>

#include <opencv2/imgproc.hpp>

#include <cmath>

void Circle::setCircle(int x, int y, int radius, int inner)
{
    xc = x;
    yc = y;
    r = radius;
    rn = inner;
    restoreInvariant();
}

void Circle::restoreInvariant()
{
    // Negative radii become 0 and rn is capped at r, so rn = 5 with r = 3 ends as rn = 3.
    if (r < 0)
        r = 0;
    if (rn < 0)
        rn = 0;
    if (rn > r)
        rn = r;
    setRect(xc - r, yc - r, 2 * r, 2 * r);
}

void Circle::fromJson(const QJsonObject &json)
{
    setCircle(json.value(QStringLiteral("xc")).toInt(), json.value(QStringLiteral("yc")).toInt(),
              json.value(QStringLiteral("r")).toInt(), json.value(QStringLiteral("rn")).toInt());
}

// The four fitting rules, in this order, applied to one radius.
static int fitRadius(int radius, int x, int y, int W, int H)
{
    // Each rule only shrinks the radius, so later rules keep what earlier ones achieved. Example:
    // x = 10, radius 20 fails x - radius < 0 and becomes 7. A negative result is raised to 0 by
    // restoreInvariant.
    if (x + radius > W)
        radius = W - x - 1;
    if (x - radius < 0)
        radius = x - 3;
    if (y + radius > H)
        radius = H - y - 1;
    if (y - radius < 0)
        radius = y - 3;
    return radius;
}

void Circle::readText(QTextStream &in, const QJsonObject &context)
{
    const int W = context.value(QStringLiteral("width")).toInt();
    const int H = context.value(QStringLiteral("height")).toInt();
    int x = 0, y = 0;
    qlonglong packed = 0;
    in >> x >> y >> packed;
    xc = clampCoord(x, W);
    yc = clampCoord(y, H);
    // The low 16 bits hold r and the high 16 hold rn: 655410 = 10 * 65536 + 50 gives r = 50, rn =
    // 10, the packing toText writes.
    const quint32 bits = quint32(packed);
    r = fitRadius(int(bits & 0xFFFFu), xc, yc, W, H);
    rn = fitRadius(int(bits >> 16), xc, yc, W, H);
    restoreInvariant();
}

void Circle::toJson(QJsonObject &out) const
{
    out.insert(QStringLiteral("xc"), xc);
    out.insert(QStringLiteral("yc"), yc);
    out.insert(QStringLiteral("r"), r);
    out.insert(QStringLiteral("rn"), rn);
}

QString Circle::toText() const
{
    const qlonglong packed = qlonglong(rn) * 65536 + r;
    return QStringLiteral("%1 %2 %3 %4").arg(0).arg(xc).arg(yc).arg(packed);
}

static void drawCircle(QPainter &painter, bool selected, const QRect &outer, const QRect &inner)
{
    painter.save();
    // Only the outer ring turns magenta when selected; the inner ring is always yellow, and
    // save/restore keeps the caller's pen.
    QPen pen = painter.pen();
    pen.setWidth(3);
    if (selected)
        pen.setColor(Qt::magenta);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(outer);
    pen.setColor(Qt::yellow);
    painter.setPen(pen);
    painter.drawEllipse(inner);
    painter.restore();
}

void Circle::draw(QPainter &painter) const
{
    drawCircle(painter, isSelected(), QRect(x(), y(), width(), height()),
               QRect(xc - rn, yc - rn, 2 * rn, 2 * rn));
}

void Circle::drawScaled(QPainter &painter, float sx, float sy) const
{
    drawCircle(painter, isSelected(),
               QRect(int(x() * sx), int(y() * sy), int(width() * sx), int(height() * sy)),
               QRect(int((xc - rn) * sx), int((yc - rn) * sy), int(2 * rn * sx), int(2 * rn * sy)));
}

bool Circle::hitHandle(const QPoint &p, int &code) const
{
    code = -1;
    if (!isSelected())
        return false;
    // Only a band 20 pixels either side of the outer circle hits, with squares in qint64. For r =
    // 5, lo = 225, so points within 15 of the centre miss.
    const qint64 dx = p.x() - xc;
    const qint64 dy = p.y() - yc;
    const qint64 d2 = dx * dx + dy * dy;
    const qint64 lo = qint64(r - 20) * (r - 20);
    const qint64 hi = qint64(r + 20) * (r + 20);
    if (d2 < lo || d2 > hi)
        return false;
    // Codes follow where p lies (y grows downward): near the vertical axis 1 below, 6 above; near
    // the horizontal axis 4 right, 3 left; otherwise corners 0, 2 below and 5, 7 above.
    if (std::abs(dx) < 20)
        code = p.y() > yc ? 1 : 6;
    else if (std::abs(dy) < 20)
        code = p.x() >= xc ? 4 : 3;
    else if (p.x() < xc)
        code = p.y() > yc ? 0 : 5;
    else
        code = p.y() > yc ? 2 : 7;
    return true;
}

void Circle::updateBounds()
{
    // A 40 by 60 rectangle gives r = 20 with the centre 20 in from both its left and its top.
    r = std::min(width() / 2, height() / 2);
    xc = left() + r;
    yc = top() + r;
    restoreInvariant();
}

bool Circle::hitBody(const QPoint &p) const
{
    return adjusted(-20, -20, 20, 20).contains(p);
}

cv::Mat Circle::makeMask() const
{
    if (r <= 0)
        return cv::Mat();
    cv::Mat mask(2 * r, 2 * r, CV_8UC1, cv::Scalar(0));
    cv::circle(mask, cv::Point(r, r), r, cv::Scalar(255), cv::FILLED, cv::LINE_8);
    // rn = 0 means a full disc; drawing a circle of radius 0 would punch one pixel out.
    if (rn > 0)
        cv::circle(mask, cv::Point(r, r), rn, cv::Scalar(0), cv::FILLED, cv::LINE_8);
    return mask;
}

void Circle::dragHandle(int, const QPoint &, const QPoint &to)
{
    // Every handle sets r to the truncated distance from the centre to the drop point; code and
    // start point are ignored.
    const float dx = float(to.x() - xc);
    const float dy = float(to.y() - yc);
    r = int(std::sqrt(dx * dx + dy * dy));
    restoreInvariant();
}

void Circle::nudgePart(int part, int button, int W, int H)
{
    // Radii step by +10, +1, -1 or -10 for buttons 0 to 3; for the centre they move up, left,
    // down, right.
    static const int steps[4] = {10, 1, -1, -10};
    if (button < 0 || button > 3)
        return;
    if (part == 0) {
        rn += steps[button];
    } else if (part == 1) {
        r += steps[button];
    } else {
        switch (button) {
        case 0: --yc; break;
        case 1: --xc; break;
        case 2: ++yc; break;
        case 3: ++xc; break;
        }
    }
    restoreInvariant();
    QRect square = *this;
    clampRect(square, W, H, false);
    setRect(square.x(), square.y(), square.width(), square.height());
}

void Circle::moveBy(int dx, int dy, int, int)
{
    translate(dx, dy);
}

QString Circle::shapeName(int language) const
{
    return Text(EngineTexts::ShapeCircle, language);
}
