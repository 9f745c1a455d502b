/*
 * Implements the rectangle region, whose inherited QRect is the whole shape: JSON stores left,
 * top, right and bottom, and the text line stores a 0 followed by the same four. Hit-testing finds
 * one of four corner or four edge handles, dragging moves the sides a handle names by the
 * pointer's offset, and nudging moves one corner a pixel before the result passes through
 * clampRect. The mask is a solid 255 block of the rectangle's size.
 */
#include "clustomrect.h"

#include "enginetexts.h"

#include <QPainter>
#include <QTextStream>

void ClustomRect::fromJson(const QJsonObject &json)
{
    // setCoords takes the inclusive right and bottom that toJson writes from right() and bottom(),
    // so a round trip keeps the size.
    setCoords(json.value(QStringLiteral("x")).toInt(), json.value(QStringLiteral("y")).toInt(),
              json.value(QStringLiteral("right")).toInt(),
              json.value(QStringLiteral("bottom")).toInt());
}

void ClustomRect::readText(QTextStream &in, const QJsonObject &context)
{
    const int W = context.value(QStringLiteral("width")).toInt();
    const int H = context.value(QStringLiteral("height")).toInt();
    int l = 0, t = 0, r = 0, b = 0;
    in >> l >> t >> r >> b;
    // Each corner coordinate goes through clampCoord with the picture width or height from the
    // context; inclusive corners mean l = 10, r = 19 give width 10.
    setTopLeft(QPoint(clampCoord(l, W), clampCoord(t, H)));
    setBottomRight(QPoint(clampCoord(r, W), clampCoord(b, H)));
}

void ClustomRect::toJson(QJsonObject &out) const
{
    out.insert(QStringLiteral("x"), left());
    out.insert(QStringLiteral("y"), top());
    out.insert(QStringLiteral("right"), right());
    out.insert(QStringLiteral("bottom"), bottom());
}

QString ClustomRect::toText() const
{
    return QStringLiteral("%1 %2 %3 %4 %5").arg(0).arg(left()).arg(top()).arg(right()).arg(bottom());
}

static void setShapePen(QPainter &painter, bool selected)
{
    QPen pen = painter.pen();
    pen.setWidth(3);
    if (selected)
        pen.setColor(Qt::magenta);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
}

void ClustomRect::draw(QPainter &painter) const
{
    painter.save();
    setShapePen(painter, isSelected());
    painter.drawRect(QRect(topLeft(), bottomRight()));
    painter.restore();
}

void ClustomRect::drawScaled(QPainter &painter, float sx, float sy) const
{
    painter.save();
    setShapePen(painter, isSelected());
    painter.drawRect(QRect(int(left() * sx), int(top() * sy), int(width() * sx), int(height() * sy)));
    painter.restore();
}

bool ClustomRect::hitHandle(const QPoint &p, int &code) const
{
    code = -1;
    if (!isSelected())
        return false;
    // Corners are tried first, within 20 pixels, then edges, which pass a quarter of the width
    // (left, right) or height (top, bottom) to nearEdge. Codes: 0 top-left, 1 top, 2 top-right, 3
    // left, 4 right, 5 bottom-left, 6 bottom, 7 bottom-right.
    if (nearPoint(topLeft(), p, 20))
        code = 0;
    else if (nearPoint(topRight(), p, 20))
        code = 2;
    else if (nearPoint(bottomLeft(), p, 20))
        code = 5;
    else if (nearPoint(bottomRight(), p, 20))
        code = 7;
    else if (nearEdge(left(), p.x(), p.y(), top(), bottom(), width() / 4))
        code = 3;
    else if (nearEdge(right(), p.x(), p.y(), top(), bottom(), width() / 4))
        code = 4;
    else if (nearEdge(top(), p.y(), p.x(), left(), right(), height() / 4))
        code = 1;
    else if (nearEdge(bottom(), p.y(), p.x(), left(), right(), height() / 4))
        code = 6;
    return code >= 0;
}

bool ClustomRect::hitBody(const QPoint &p) const
{
    return adjusted(-20, -20, 20, 20).contains(p);
}

cv::Mat ClustomRect::makeMask() const
{
    // No positive width or height gives an empty Mat.
    if (width() <= 0 || height() <= 0)
        return cv::Mat();
    return cv::Mat(height(), width(), CV_8UC1, cv::Scalar(255));
}

void ClustomRect::dragHandle(int code, const QPoint &from, const QPoint &to)
{
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    // Each code moves only the sides it names; the opposite sides stay, so the size changes by the
    // same offset.
    switch (code) {
    case 0: setTopLeft(topLeft() + QPoint(dx, dy)); break;
    case 1: setTop(top() + dy); break;
    case 2: setTop(top() + dy); setRight(right() + dx); break;
    case 3: setLeft(left() + dx); break;
    case 4: setRight(right() + dx); break;
    case 5: setLeft(left() + dx); setBottom(bottom() + dy); break;
    case 6: setBottom(bottom() + dy); break;
    case 7: setBottomRight(bottomRight() + QPoint(dx, dy)); break;
    default: break;
    }
}

void ClustomRect::nudgePart(int part, int button, int W, int H)
{
    // Part 0 moves the top-left corner, any other part the bottom-right; buttons 0 and 2 step up
    // or down, 1 and 3 left or right, one pixel each.
    if (part == 0) {
        switch (button) {
        case 0: setTop(top() - 1); break;
        case 2: setTop(top() + 1); break;
        case 1: setLeft(left() - 1); break;
        case 3: setLeft(left() + 1); break;
        default: break;
        }
    } else {
        switch (button) {
        case 0: setBottom(bottom() - 1); break;
        case 2: setBottom(bottom() + 1); break;
        case 1: setRight(right() - 1); break;
        case 3: setRight(right() + 1); break;
        default: break;
        }
    }
    QRect r = *this;
    clampRect(r, W, H, false);
    setRect(r.x(), r.y(), r.width(), r.height());
}

void ClustomRect::moveBy(int dx, int dy, int, int)
{
    translate(dx, dy);
}

QString ClustomRect::shapeName(int language) const
{
    return Text(EngineTexts::ShapeRectangle, language);
}
