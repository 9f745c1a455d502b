// Region shapes: shape text, clamping, circle fitting, handles, dragging, nudging, moving,
// picking, masks, JSON form and painting.

#include "engine/circle.h"
#include "engine/clustomrect.h"
#include "engine/repolygon.h"
#include "engine/roiinterface.h"

#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <QtTest>

#include <memory>

namespace {

std::unique_ptr<ROIInterface> readShape(const QString &text, int W, int H)
{
    QString copy = text;
    QTextStream in(&copy);
    int type = 0, points = 0;
    in >> type >> points;
    std::unique_ptr<ROIInterface> shape(ROIInterface::create(type));
    QJsonObject context{{"width", W}, {"height", H}, {"pointCount", points}};
    shape->readText(in, context);
    shape->updateBounds();
    return shape;
}

QRect bounds(const ROIInterface &s)
{
    return QRect(s.topLeft(), s.bottomRight());
}

} // namespace

class TestRoiShapes : public QObject {
    Q_OBJECT
private slots:
    void readText_data();
    void readText();
    void textRoundTrip_data();
    void textRoundTrip();
    void clampCoord_data();
    void clampCoord();
    void clampRect_data();
    void clampRect();
    void circleInvariantOnNudge_data();
    void circleInvariantOnNudge();
    void rectangleHandles_data();
    void rectangleHandles();
    void circleHandles_data();
    void circleHandles();
    void unselectedHasNoHandle();
    void dragHandles();
    void rectangleNudge_data();
    void rectangleNudge();
    void polygonNudgeAndMove();
    void polygonPicking();
    void masks();
    void jsonCloneAndSameAs();
    void overlongPolygonIsCut();
    void drawing();
};

// Shape texts prefixed with their type code, as the detection set reads them.
void TestRoiShapes::readText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<QString>("storedText");
    // With a 640 x 480 image the corners 1 and 5000 are pulled into the clampCoord range 3..637
    // and 3..477. The stored text starts with the point count (0 for a rectangle) and carries no
    // type code.
    QTest::newRow("rectangle clamped") << "1 0 1 1 5000 5000" << QRect(QPoint(3, 3), QPoint(637, 477))
                                       << "0 3 3 637 477";
    // The circle at x 100 with bounds starting at 0 shows that a circle whose left edge only
    // touches 0 keeps its radius, although 0 lies below the margin of 3 that clampCoord applies.
    QTest::newRow("circle touching left edge keeps r")
        << "4 0 100 100 1310820" << QRect(0, 0, 200, 200) << "0 100 100 1310820";
    // xc + r > W: r = W - xc - 1 = 39 (and rn 50 follows the same rules, then is cut to r).
    QTest::newRow("circle past right edge") << "4 0 600 200 3276900" << QRect(561, 161, 78, 78)
                                            << "0 600 200 2555943";
    // xc - r < 0: r = xc - 3 = 47.
    QTest::newRow("circle past left edge") << "4 0 50 200 80" << QRect(3, 153, 94, 94)
                                           << "0 50 200 47";
    // yc + r > H: r = H - yc - 1 = 29.
    QTest::newRow("circle past bottom") << "4 0 300 450 60" << QRect(271, 421, 58, 58)
                                        << "0 300 450 29";
    // Vertices 1,1 and 700,470 clamp to 3,3 and 637,470. The polygon's bounds stop one pixel short
    // of its largest coordinates (right 636, bottom 469). The stored text ends with a space after
    // the last coordinate.
    QTest::newRow("polygon clamped") << "2 3 1 1 100 10 700 470" << QRect(3, 3, 634, 467)
                                     << "3 3 3 100 10 637 470 ";
}

// Every row is read against a 640 x 480 image, the size the clamped numbers in the data rows
// assume.
void TestRoiShapes::readText()
{
    QFETCH(QString, text);
    QFETCH(QRect, expected);
    QFETCH(QString, storedText);
    auto shape = readShape(text, 640, 480);
    QCOMPARE(bounds(*shape), expected);
    QCOMPARE(shape->toText(), storedText);
}

// Every row lies inside 640 x 480, so nothing is clamped and the text must come back unchanged.
void TestRoiShapes::textRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("rectangle") << "1 0 10 20 300 400";
    QTest::newRow("circle") << "4 0 320 240 1310820";
    QTest::newRow("annulus full") << "4 0 320 240 6553700";
    QTest::newRow("polygon") << "2 4 10 10 200 10 200 300 10 300 ";
}

// Reads a text, writes it back, reads that again, and checks that both shapes match and that the
// stored text equals the input without its type code.
void TestRoiShapes::textRoundTrip()
{
    QFETCH(QString, text);
    auto shape = readShape(text, 640, 480);
    // toText leaves out the type code, so it is put back in front to give the form readShape
    // expects.
    const QString stored = QString::number(shape->shapeType()) + " " + shape->toText();
    auto again = readShape(stored, 640, 480);
    QVERIFY(shape->sameAs(*again));
    QCOMPARE(again->toText(), shape->toText());
    // section(' ', 1) drops the type code. Both sides are trimmed, so a trailing space after the
    // last polygon vertex does not count.
    QCOMPARE(text.section(' ', 1).trimmed(), shape->toText().trimmed());
}

// For size 640 the allowed range is 3..637: -5 and 2 rise to 3, and 638 falls to 637.
void TestRoiShapes::clampCoord_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("negative") << -5 << 3;
    QTest::newRow("two") << 2 << 3;
    QTest::newRow("three") << 3 << 3;
    QTest::newRow("inside") << 300 << 300;
    QTest::newRow("size-3") << 637 << 637;
    QTest::newRow("size-2") << 638 << 637;
}

void TestRoiShapes::clampCoord()
{
    QFETCH(int, value);
    QFETCH(int, expected);
    QCOMPARE(ROIInterface::clampCoord(value, 640), expected);
}

// With keepSize the 100 x 50 rectangle is shifted whole: left -10 becomes 3, so right 90 becomes
// 103. Right 700 becomes 637, so left 600 becomes 537. Without keepSize the swapped corners are
// put in order and each edge is clamped on its own.
void TestRoiShapes::clampRect_data()
{
    QTest::addColumn<QRect>("in");
    QTest::addColumn<bool>("keepSize");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("keep size, past left and top")
        << QRect(QPoint(-10, 0), QPoint(90, 50)) << true << QRect(QPoint(3, 3), QPoint(103, 53));
    QTest::newRow("keep size, past right and bottom")
        << QRect(QPoint(600, 450), QPoint(700, 500)) << true << QRect(QPoint(537, 427), QPoint(637, 477));
    QTest::newRow("cut, swapped corners")
        << QRect(QPoint(700, 500), QPoint(-10, 0)) << false << QRect(QPoint(3, 3), QPoint(637, 477));
}

void TestRoiShapes::clampRect()
{
    QFETCH(QRect, in);
    QFETCH(bool, keepSize);
    QFETCH(QRect, expected);
    QRect r = in;
    ROIInterface::clampRect(r, 640, 480, keepSize);
    QCOMPARE(r, expected);
}

// part 0 acts on rn, part 1 on r, and part 2 on the centre. The rows show the limits: rn never
// rises above r or falls below 0, and pulling r below rn drags rn down with it (r = rn = 10).
void TestRoiShapes::circleInvariantOnNudge_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("rn");
    QTest::addColumn<QPoint>("centre");
    QTest::newRow("inner above outer") << 0 << 0 << 10 << 50 << 50 << QPoint(200, 200);
    QTest::newRow("inner below zero") << 0 << 3 << 5 << 50 << 0 << QPoint(200, 200);
    QTest::newRow("outer +1") << 1 << 1 << 1 << 51 << 20 << QPoint(200, 200);
    QTest::newRow("outer -10 below inner") << 1 << 3 << 4 << 10 << 10 << QPoint(200, 200);
    QTest::newRow("centre up") << 2 << 0 << 3 << 50 << 20 << QPoint(200, 197);
    QTest::newRow("centre right") << 2 << 3 << 2 << 50 << 20 << QPoint(202, 200);
}

void TestRoiShapes::circleInvariantOnNudge()
{
    QFETCH(int, part);
    QFETCH(int, button);
    QFETCH(int, times);
    QFETCH(int, r);
    QFETCH(int, rn);
    QFETCH(QPoint, centre);
    Circle c;
    c.setCircle(200, 200, 50, 20);
    for (int i = 0; i < times; ++i) {
        // updateBounds after each step keeps topLeft/bottomRight in line with the changed radius
        // or centre, which the last check reads.
        c.nudgePart(part, button, 640, 480);
        c.updateBounds();
    }
    QCOMPARE(c.r, r);
    QCOMPARE(c.rn, rn);
    QCOMPARE(QPoint(c.xc, c.yc), centre);
    // The bounds start at xc - r and span 2r. For example r 50 about (200, 200) gives (150, 150)
    // with size 100 x 100.
    QCOMPARE(bounds(c), QRect(centre.x() - r, centre.y() - r, 2 * r, 2 * r));
}

// Codes 0..7 run from the top-left corner along the rows to the bottom-right, and -1 means no
// handle. A handle is found beyond a corner (15 px past the bottom-right) and well inside an edge
// (30 px in from the left), but not at the middle.
void TestRoiShapes::rectangleHandles_data()
{
    QTest::addColumn<QPoint>("p");
    QTest::addColumn<int>("code");
    // Rectangle (100,100)-(300,200): width 201, height 101.
    QTest::newRow("top-left") << QPoint(110, 95) << 0;
    QTest::newRow("top-right") << QPoint(290, 110) << 2;
    QTest::newRow("bottom-left") << QPoint(105, 195) << 5;
    QTest::newRow("bottom-right") << QPoint(315, 210) << 7;
    QTest::newRow("left edge") << QPoint(130, 150) << 3;
    QTest::newRow("right edge") << QPoint(270, 150) << 4;
    QTest::newRow("top edge") << QPoint(200, 120) << 1;
    QTest::newRow("bottom edge") << QPoint(200, 180) << 6;
    QTest::newRow("middle") << QPoint(200, 150) << -1;
    QTest::newRow("outside span") << QPoint(100, 260) << -1;
}

void TestRoiShapes::rectangleHandles()
{
    QFETCH(QPoint, p);
    QFETCH(int, code);
    ClustomRect r;
    r.setCoords(100, 100, 300, 200);
    r.setSelected(true);
    // 99 is set first so that a miss is seen to write -1 and not to leave the value alone.
    int got = 99;
    QCOMPARE(r.hitHandle(p, got), code >= 0);
    QCOMPARE(got, code);
}

// Compared with the rectangle, the circle's codes run with y flipped: 0, 1, 2 lie below the centre
// and 5, 6, 7 above. A point 130 px from the centre is no longer a handle.
void TestRoiShapes::circleHandles_data()
{
    QTest::addColumn<QPoint>("p");
    QTest::addColumn<int>("code");
    // Circle at (300, 300), r = 100.
    QTest::newRow("below on vertical line") << QPoint(305, 400) << 1;
    QTest::newRow("above on vertical line") << QPoint(295, 205) << 6;
    QTest::newRow("right on horizontal line") << QPoint(390, 310) << 4;
    QTest::newRow("left on horizontal line") << QPoint(210, 290) << 3;
    QTest::newRow("left-below") << QPoint(230, 370) << 0;
    QTest::newRow("right-below") << QPoint(370, 370) << 2;
    QTest::newRow("left-above") << QPoint(230, 230) << 5;
    QTest::newRow("right-above") << QPoint(370, 230) << 7;
    QTest::newRow("centre") << QPoint(300, 300) << -1;
    QTest::newRow("far outside") << QPoint(430, 300) << -1;
}

void TestRoiShapes::circleHandles()
{
    QFETCH(QPoint, p);
    QFETCH(int, code);
    Circle c;
    c.setCircle(300, 300, 100, 30);
    c.setSelected(true);
    int got = 99;
    QCOMPARE(c.hitHandle(p, got), code >= 0);
    QCOMPARE(got, code);
}

// An unselected shape reports no handle and sets the code to -1. A selected polygon reports the
// index of the nearby vertex, here 1 for (98, 12) next to (100, 10).
void TestRoiShapes::unselectedHasNoHandle()
{
    ClustomRect r;
    r.setCoords(100, 100, 300, 200);
    Circle c;
    c.setCircle(300, 300, 100, 0);
    RePolygon p;
    p.setPoints({{10, 10}, {100, 10}, {50, 80}});
    int code = 5;
    QVERIFY(!r.hitHandle(QPoint(100, 100), code));
    QCOMPARE(code, -1);
    QVERIFY(!c.hitHandle(QPoint(400, 300), code));
    QVERIFY(!p.hitHandle(QPoint(10, 10), code));
    p.setSelected(true);
    QVERIFY(p.hitHandle(QPoint(98, 12), code));
    QCOMPARE(code, 1);
}

void TestRoiShapes::dragHandles()
{
    ClustomRect r;
    r.setCoords(100, 100, 300, 200);
    // Handle 2 moves the top and right edges by the difference between the two points, (+10, -10).
    r.dragHandle(2, QPoint(300, 100), QPoint(310, 90));
    QCOMPARE(bounds(r), QRect(QPoint(100, 90), QPoint(310, 200)));
    // Only the difference counts: from (0, 0) to (-5, 7) moves the left edge to 95 and the bottom
    // edge to 207.
    r.dragHandle(5, QPoint(0, 0), QPoint(-5, 7));
    QCOMPARE(bounds(r), QRect(QPoint(95, 90), QPoint(310, 207)));
    // 8 is not a handle code, so the bounds stay as they were.
    r.dragHandle(8, QPoint(0, 0), QPoint(50, 50));
    QCOMPARE(bounds(r), QRect(QPoint(95, 90), QPoint(310, 207)));

    Circle c;
    c.setCircle(200, 200, 30, 10);
    // Distance sqrt(41^2 + 41^2) = 57.98: truncated to 57.
    c.dragHandle(7, QPoint(0, 0), QPoint(241, 159));
    QCOMPARE(c.r, 57);
    // With r = 57 the bounds start at 200 - 57 = 143 and span 114.
    QCOMPARE(bounds(c), QRect(143, 143, 114, 114));

    RePolygon p;
    p.setPoints({{10, 10}, {100, 10}, {50, 80}});
    p.dragHandle(2, QPoint(50, 80), QPoint(60, 90));
    p.updateBounds();
    QCOMPARE(p.points[2], QPoint(60, 90));
    // The moved vertex sets the largest y to 90, and with the largest x of 100 the bounds end at
    // 99 and 89.
    QCOMPARE(bounds(p), QRect(10, 10, 90, 80));
}

// part 0 moves the top or left edge and part 1 the bottom or right edge. Buttons 0..3 move one
// pixel up, left, down or right.
void TestRoiShapes::rectangleNudge_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("button");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("top up") << 0 << 0 << QRect(QPoint(100, 99), QPoint(300, 200));
    QTest::newRow("left left") << 0 << 1 << QRect(QPoint(99, 100), QPoint(300, 200));
    QTest::newRow("top down") << 0 << 2 << QRect(QPoint(100, 101), QPoint(300, 200));
    QTest::newRow("left right") << 0 << 3 << QRect(QPoint(101, 100), QPoint(300, 200));
    QTest::newRow("bottom up") << 1 << 0 << QRect(QPoint(100, 100), QPoint(300, 199));
    QTest::newRow("right right") << 1 << 3 << QRect(QPoint(100, 100), QPoint(301, 200));
    QTest::newRow("right at image edge") << 1 << 3 << QRect(QPoint(100, 100), QPoint(637, 200));
}

void TestRoiShapes::rectangleNudge()
{
    QFETCH(int, part);
    QFETCH(int, button);
    QFETCH(QRect, expected);
    ClustomRect r;
    // The last row starts the right edge at 637, the largest value clampCoord allows for width
    // 640, so nudging right leaves it there.
    r.setCoords(100, 100, expected.right() == 637 ? 637 : 300, 200);
    r.nudgePart(part, button, 640, 480);
    QCOMPARE(bounds(r), expected);
}

void TestRoiShapes::polygonNudgeAndMove()
{
    RePolygon p;
    p.setPoints({{4, 50}, {100, 50}, {60, 120}});
    // nudgePart takes a vertex index, and index 5 is out of range for three vertices.
    p.nudgePart(5, 0, 640, 480);  // no such vertex: ignored
    QCOMPARE(p.points[0], QPoint(4, 50));
    p.nudgePart(0, 1, 640, 480);
    QCOMPARE(p.points[0], QPoint(3, 50));
    p.nudgePart(0, 1, 640, 480);  // clamped at 3
    QCOMPARE(p.points[0], QPoint(3, 50));
    p.nudgePart(2, 2, 640, 480);
    QCOMPARE(p.points[2], QPoint(60, 121));

    RePolygon q;
    q.setPoints({{4, 50}, {100, 50}, {60, 120}});
    // Unlike nudging, moveBy lets the shape reach x 0 and bottom 479: the whole polygon shifts by
    // only -4 and keeps its shape.
    q.moveBy(-10, 0, 640, 480);
    QCOMPARE(q.points[0], QPoint(0, 50));
    QCOMPARE(q.left(), 0);
    q.moveBy(0, 1000, 640, 480);
    QCOMPARE(q.bottom(), 479);
}

void TestRoiShapes::polygonPicking()
{
    // 50 x 200 bounding rectangle: picked by the rectangle grown only to the left and top.
    RePolygon thin;
    thin.setPoints({{100, 100}, {150, 100}, {150, 300}, {100, 300}});
    // The rectangle picks a point 15 px left of and above its corner, but misses 10 px past the
    // right edge and 5 px below the bottom.
    QVERIFY(thin.hitBody(QPoint(85, 85)));
    QVERIFY(thin.hitBody(QPoint(125, 200)));
    QVERIFY(!thin.hitBody(QPoint(160, 200)));
    QVERIFY(!thin.hitBody(QPoint(125, 305)));

    // A large triangle is picked by its outline: inside yes, inside the box but outside no.
    RePolygon big;
    big.setPoints({{100, 100}, {400, 100}, {100, 400}});
    QVERIFY(big.hitBody(QPoint(150, 150)));
    // (350, 350) is inside the bounding box but past the hypotenuse x + y = 500.
    QVERIFY(!big.hitBody(QPoint(350, 350)));
    QVERIFY(!big.hitBody(QPoint(100, 200)));  // on the outline

    ClustomRect r;
    r.setCoords(100, 100, 200, 200);
    // A rectangle is picked up to 20 px past its right edge: x 220 hits and x 221 misses.
    QVERIFY(r.hitBody(QPoint(220, 220)));
    QVERIFY(!r.hitBody(QPoint(221, 150)));
}

// Each mask is the size of the shape's bounds. The rectangle (10,20)-(49,39) gives 40 x 20 set
// pixels, 800 in all.
void TestRoiShapes::masks()
{
    ClustomRect r;
    r.setCoords(10, 20, 49, 39);
    cv::Mat m = r.makeMask();
    QCOMPARE(m.cols, 40);
    QCOMPARE(m.rows, 20);
    QCOMPARE(cv::countNonZero(m), 800);

    Circle annulus;
    annulus.setCircle(100, 100, 40, 20);
    m = annulus.makeMask();
    QCOMPARE(m.cols, 80);
    // at takes (row, col), so (40, 40) is the centre of the 80-pixel mask, 20 px out and thus
    // inside rn.
    QCOMPARE(m.at<uchar>(40, 40), uchar(0));    // hole
    // (40, 10) lies 30 px from the centre, between rn 20 and r 40.
    QCOMPARE(m.at<uchar>(40, 10), uchar(255));  // ring
    QCOMPARE(m.at<uchar>(0, 0), uchar(0));      // corner
    const double ring = cv::countNonZero(m);
    // The ring area is pi * (1600 - 400), about 3770 pixels. The 5 % margin allows for the stepped
    // edge of a drawn circle.
    QVERIFY(std::abs(ring - CV_PI * (40 * 40 - 20 * 20)) < 0.05 * ring);

    Circle disc;
    disc.setCircle(100, 100, 40, 0);
    QCOMPARE(disc.makeMask().at<uchar>(40, 40), uchar(255));

    RePolygon tri;
    tri.setPoints({{10, 10}, {110, 10}, {10, 110}});
    m = tri.makeMask();
    // 100 is the width of the bounds (110 - 10). (95, 95) lies past the hypotenuse, and origin
    // matches the top-left of the bounds.
    QCOMPARE(m.cols, 100);
    QCOMPARE(m.at<uchar>(5, 5), uchar(255));
    QCOMPARE(m.at<uchar>(95, 95), uchar(0));
    QCOMPARE(tri.origin(), QPoint(10, 10));
}

void TestRoiShapes::jsonCloneAndSameAs()
{
    // Factory codes 1, 4 and 2 give a rectangle, a circle and a polygon, and code 3 gives a shape
    // that reports type 1.
    std::unique_ptr<ROIInterface> shapes[] = {
        std::unique_ptr<ROIInterface>(ROIInterface::create(1)),
        std::unique_ptr<ROIInterface>(ROIInterface::create(4)),
        std::unique_ptr<ROIInterface>(ROIInterface::create(2))};
    shapes[0]->setCoords(10, 20, 30, 40);
    static_cast<Circle *>(shapes[1].get())->setCircle(100, 100, 50, 10);
    static_cast<RePolygon *>(shapes[2].get())->setPoints({{10, 10}, {50, 10}, {30, 40}});
    QCOMPARE(ROIInterface::create(3)->shapeType(), 1);
    for (auto &s : shapes) {
        s->setSelected(true);
        std::unique_ptr<ROIInterface> copy(s->clone());
        QCOMPARE(copy->shapeType(), s->shapeType());
        QVERIFY(copy->sameAs(*s));
        // A clone copies the geometry and type but comes back unselected.
        QVERIFY(!copy->isSelected());
        QCOMPARE(bounds(*copy), bounds(*s));
        copy->moveBy(1, 0, 640, 480);
        // updateBounds follows moveBy so that sameAs sees the moved bounds.
        copy->updateBounds();
        QVERIFY(!copy->sameAs(*s));
    }
    // Same bounding rectangle, other type: never the same.
    ClustomRect square;
    // This square has the same bounds as the circle of r 50 about (100, 100), (50,50)-(149,149),
    // so only the type tells them apart.
    square.setCoords(50, 50, 149, 149);
    QVERIFY(!shapes[1]->sameAs(square));
}

void TestRoiShapes::overlongPolygonIsCut()
{
    QString text = "2 9000";
    for (int i = 0; i < 9000; ++i)
        text += QStringLiteral(" %1 %2").arg(10 + i % 500).arg(10 + (i / 500));
    auto shape = readShape(text, 640, 480);
    QCOMPARE(static_cast<RePolygon *>(shape.get())->pointCount(), RePolygon::MAX_POLYGON_POINTS);
}

void TestRoiShapes::drawing()
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.setPen(Qt::green);
        ClustomRect r;
        r.setCoords(20, 20, 80, 80);
        r.draw(painter);
        Circle c;
        c.setCircle(140, 140, 40, 10);
        c.setSelected(true);
        c.draw(painter);
        ClustomRect scaled;
        scaled.setCoords(100, 10, 180, 30);
        // The first factor scales x and the second scales y.
        scaled.drawScaled(painter, 0.5f, 2.0f);  // drawn at (50, 20)-(90, 60)
    }
    QCOMPARE(QColor(image.pixel(20, 50)), QColor(Qt::green));
    // The selected circle paints its outer edge (40 px left of the centre) in magenta and its
    // inner edge (10 px left) in yellow, not the painter's green. The centre stays unfilled.
    QCOMPARE(QColor(image.pixel(100, 140)), QColor(Qt::magenta));
    QCOMPARE(QColor(image.pixel(130, 140)), QColor(Qt::yellow));
    QCOMPARE(QColor(image.pixel(70, 20)), QColor(Qt::green));
    QCOMPARE(QColor(image.pixel(140, 140)), QColor(Qt::black));
}

QTEST_GUILESS_MAIN(TestRoiShapes)
#include "tst_roishapes.moc"
