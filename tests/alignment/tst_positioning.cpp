// Target positioning: pyramid pieces, shape search on synthetic parts, correction forms.
#include "engine/alignment/framealigner.h"
#include "engine/alignment/positioningmodel.h"
#include "engine/alignment/shapepyramid.h"
#include "params/sysparam.h"
#include "syntheticscene.h"

#include <QtTest>

#include <opencv2/imgproc.hpp>

#include <cmath>

using namespace alignment;
namespace sc = syntheticscene;

namespace {

const cv::Size frameSize(1024, 768);
const cv::Point partHome(500, 380);                   // part centre in the template
const cv::Rect modelRect(partHome.x - 150, partHome.y - 150, 300, 300);

// The template and a frame with the part moved by `shift` and turned by `angle`, noise and
// a brightness change.
cv::Mat templateImage()
{
    cv::Mat t = sc::partScene(frameSize, partHome, 0.0);
    sc::addNoise(t, 3.0, 1);
    return t;
}

cv::Mat shiftedFrame(cv::Point2d shift, double angle, uint64 seed, double gain = 0.85, double bias = 18)
{
    cv::Mat f = sc::partScene(frameSize, cv::Point2d(partHome) + shift, angle);
    sc::changeBrightness(f, gain, bias);
    sc::addNoise(f, 5.0, seed);
    return f;
}

// Pixels of a "defect" check over a ROI: differences above 50 grey levels between the frame
// and the template seen through the same brightness change.
int defectPixels(const cv::Mat &frame, const cv::Mat &templ, const cv::Rect &roi, double gain, double bias)
{
    cv::Mat expected, diff;
    templ(roi).convertTo(expected, CV_8U, gain, bias);
    cv::absdiff(frame(roi), expected, diff);
    return cv::countNonZero(diff > 50);
}

// The correction the slow way: pad to a square of 1.414 x the larger side, shift with zero
// fill, rotate about the moved centre, cut the frame back out.
cv::Mat paddedCorrection(const cv::Mat &frame, cv::Point centre, int dx, int dy, double angle)
{
    const int W = frame.cols, H = frame.rows;
    const int S = int(std::max(W, H) * 1.414);
    const int px = (S - W) / 2, py = (S - H) / 2;
    cv::Mat padded;
    cv::copyMakeBorder(frame, padded, py, S - H - py, px, S - W - px, cv::BORDER_CONSTANT, 0);
    cv::Mat shifted;
    const cv::Mat t = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
    cv::warpAffine(padded, shifted, t, padded.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
    const cv::Mat r = cv::getRotationMatrix2D(cv::Point2f(float(centre.x + px), float(centre.y + py)),
                                              angle, 1.0);
    cv::Mat rotated;
    cv::warpAffine(shifted, rotated, r, padded.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
    return rotated(cv::Rect(px, py, W, H)).clone();
}

} // namespace

class TestPositioning : public QObject
{
    Q_OBJECT

private slots:
    void levelCount_data();
    void levelCount();
    void halveTruncatesAndDropsOddEdge();
    void unitGradientsAndBorder();
    void coarseEdgesHysteresis();
    void searchFindsPart_data();
    void searchFindsPart();
    void hardScenes_data();
    void hardScenes();
    void otherSearchesInBetweenChangeNothing();
    void absentPartPassesThrough_data();
    void absentPartPassesThrough();
    void zeroOffsetSearchesModelAreaOnly();
    void smallModelUsesOneLevel();
    void severalPositionAreasAreCombined();
    void shiftFrame_data();
    void shiftFrame();
    void combinedWarpEqualsPaddedRotation_data();
    void combinedWarpEqualsPaddedRotation();
    void switchesAndColourPassThrough_data();
    void switchesAndColourPassThrough();
    void translationOnlyShiftsFrame();
    void unusableInputPassesThrough();
};

void TestPositioning::levelCount_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("levels");
    QTest::newRow("20x20 -> 1") << 20 << 1;
    QTest::newRow("29 -> 1") << 29 << 1;
    QTest::newRow("30 -> 2 (30 is not > 30)") << 30 << 2;
    QTest::newRow("59 -> 2") << 59 << 2;
    QTest::newRow("60 -> 3") << 60 << 3;
    QTest::newRow("300 -> 5") << 300 << 5;
}

void TestPositioning::levelCount()
{
    QFETCH(int, side);
    QFETCH(int, levels);
    QCOMPARE(ShapePyramid::levelCount(cv::Size(side, side + 50)), levels);
    QCOMPARE(ShapePyramid::levelCount(cv::Size(side + 50, side)), levels);
}

void TestPositioning::halveTruncatesAndDropsOddEdge()
{
    const cv::Mat src = (cv::Mat_<uchar>(3, 5) << 1, 2, 10, 10, 99,
                                                  2, 2, 11, 10, 99,
                                                  50, 50, 50, 50, 50);
    cv::Mat dst;
    ShapePyramid::halve(src, dst);
    QCOMPARE(dst.cols, 2);
    QCOMPARE(dst.rows, 1);
    QCOMPARE(int(dst.at<uchar>(0, 0)), 1);  // 7 / 4 truncated
    QCOMPARE(int(dst.at<uchar>(0, 1)), 10); // 41 / 4 truncated
}

void TestPositioning::unitGradientsAndBorder()
{
    cv::Mat img(9, 9, CV_8UC1, cv::Scalar(20));
    img.colRange(5, 9).setTo(200); // vertical step between columns 4 and 5
    cv::Mat g;
    ShapePyramid::unitGradients(img, g);
    QCOMPARE(g.type(), CV_32FC2);
    auto at = [&](int x, int y) { return g.at<cv::Vec2f>(y, x); };
    QCOMPARE(at(4, 4)[0], 1.f);
    QCOMPARE(at(4, 4)[1], 0.f);
    QCOMPARE(at(2, 4)[0], 0.f); // flat
    QCOMPARE(at(2, 4)[1], 0.f);
    for (int i = 0; i < 9; ++i) { // outermost ring is zero even on the step
        QCOMPARE(at(i, 0)[0], 0.f);
        QCOMPARE(at(i, 8)[0], 0.f);
        QCOMPARE(at(0, i)[0], 0.f);
        QCOMPARE(at(8, i)[0], 0.f);
    }
    // Diagonal step: unit length along the diagonal.
    cv::Mat d(9, 9, CV_8UC1, cv::Scalar(0));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            d.at<uchar>(y, x) = x + y > 8 ? 200 : 0;
    ShapePyramid::unitGradients(d, g);
    QVERIFY(std::abs(at(4, 4)[0] - float(M_SQRT1_2)) < 1e-5f);
    QVERIFY(std::abs(at(4, 4)[1] - float(M_SQRT1_2)) < 1e-5f);
}

void TestPositioning::coarseEdgesHysteresis()
{
    // A horizontal step whose height falls from 40 at the left to 8 at the right: Sobel
    // magnitude 4 x height, strong (>= 50) on the left, only weak (25..50) on the right but
    // joined to the strong part. Below it a separate step of height 10: weak only.
    cv::Mat img(40, 60, CV_8UC1, cv::Scalar(50));
    for (int x = 0; x < 60; ++x)
        img(cv::Rect(x, 10, 1, 10)).setTo(50 + 40 - (32 * x) / 59);
    img(cv::Rect(10, 30, 40, 10)).setTo(60);
    cv::Mat e;
    ShapePyramid::coarseEdges(img, e);
    // A sharp step has two equal magnitudes across it: exactly one pixel of the pair stays.
    QCOMPARE(cv::countNonZero(e(cv::Rect(5, 5, 1, 10))), 1);   // strong part
    QCOMPARE(cv::countNonZero(e(cv::Rect(56, 5, 1, 10))), 1);  // weak part (height 9) kept
    QCOMPARE(cv::countNonZero(e(cv::Rect(0, 25, 60, 15))), 0); // weak-only island dropped
    QCOMPARE(cv::countNonZero(e(cv::Rect(0, 0, 60, 6))), 0);   // flat area
}

void TestPositioning::searchFindsPart_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<double>("sx");
    QTest::addColumn<double>("sy");
    QTest::addColumn<double>("angle");
    QTest::newRow("translation, in place") << 0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("translation 37,-52") << 0 << 37.0 << -52.0 << 0.0;
    QTest::newRow("translation -91,88") << 0 << -91.0 << 88.0 << 0.0;
    QTest::newRow("rotation range, 0 deg") << 30 << 0.0 << 0.0 << 0.0;
    QTest::newRow("12,-7 at 5.3 deg") << 30 << 12.0 << -7.0 << 5.3;
    QTest::newRow("-40,25 at -12.7 deg") << 30 << -40.0 << 25.0 << -12.7;
    QTest::newRow("60,45 at 29.5 deg") << 30 << 60.0 << 45.0 << 29.5;
    QTest::newRow("-20,-60 at -29.8 deg") << 30 << -20.0 << -60.0 << -29.8;
    QTest::newRow("-3,70 at -0.4 deg") << 30 << -3.0 << 70.0 << -0.4;
    QTest::newRow("71,-33 at 17.1 deg") << 30 << 71.0 << -33.0 << 17.1;
    QTest::newRow("range 10, 8.8 deg") << 10 << 25.0 << 5.0 << 8.8;
}

void TestPositioning::searchFindsPart()
{
    QFETCH(int, range);
    QFETCH(double, sx);
    QFETCH(double, sy);
    QFETCH(double, angle);
    const cv::Mat templ = templateImage();
    PositioningModel model;
    QVERIFY(model.prepare(templ, AlignmentArea(modelRect), range, 100));
    QCOMPARE(model.rotation(), range > 0);
    QCOMPARE(model.centre(), partHome);
    QCOMPARE(model.searchRect(), cv::Rect(modelRect.x - 100, modelRect.y - 100, 500, 500));

    const double gain = 0.85, bias = 18;
    const cv::Mat frame = shiftedFrame({sx, sy}, angle, 7, gain, bias);
    cv::Mat corrected;
    const PositioningResult r = model.correct(frame, corrected, range > 0);
    QVERIFY2(r.found, qPrintable(QString("score %1").arg(r.score)));
    QVERIFY(r.score > 0.3);
    QVERIFY2(std::abs(r.dx + sx) <= 1.0 && std::abs(r.dy + sy) <= 1.0,
             qPrintable(QString("dx %1 dy %2").arg(r.dx).arg(r.dy)));
    QVERIFY2(std::abs(r.angle - angle) <= 0.3, qPrintable(QString("angle %1").arg(r.angle)));

    // A defect check over the part that fires on the moved frame is quiet after correction.
    const cv::Rect roi(partHome.x - 120, partHome.y - 110, 240, 220);
    if (sx != 0 || sy != 0 || angle != 0)
        QVERIFY(defectPixels(frame, templ, roi, gain, bias) > 2000);
    const int after = defectPixels(corrected, templ, roi, gain, bias);
    QVERIFY2(after < 150, qPrintable(QString("%1 defect pixels after correction").arg(after)));
}

void TestPositioning::hardScenes_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("textured part on fixed clutter") << int(sc::HardScene::Clutter);
    QTest::newRow("20 % lower contrast, noise 8") << int(sc::HardScene::LowContrast);
    QTest::newRow("a quarter covered by a flat block") << int(sc::HardScene::Occluded);
}

void TestPositioning::hardScenes()
{
    // 22 of the 200 random poses that align_bench sweeps per scene (same seeds), plus fixed
    // poses a few degrees off zero, where a coarse pyramid level likes to settle
    // on a wrong angle. Every answer within 3 px and 2 degrees; frames without the part
    // score below half the weakest right answer.
    QFETCH(int, kind);
    const auto scene = sc::HardScene(kind);
    const cv::Size size(1920, 1080);
    const cv::Point home(960, 540);
    const cv::Rect area(home.x - 150, home.y - 150, 300, 300);
    PositioningModel model;
    QVERIFY(model.prepare(sc::hardTemplate(scene, size, home), AlignmentArea(area), 30, 100));

    struct Pose { double x, y, angle; uint64 seed; };
    std::vector<Pose> sweep, poses;
    cv::RNG rng(1000 + uint64(kind));
    for (int i = 0; i < 200; ++i) {
        const double x = rng.uniform(-60.0, 60.0), y = rng.uniform(-60.0, 60.0);
        sweep.push_back({x, y, rng.uniform(-29.0, 29.0), uint64(i) + 1});
    }
    // Poses 36 and 197 of the clutter sweep (-6.4 and -4.7 degrees) are the ones a search
    // following only the coarsest level's best answered near 0 degrees, 9-14 px off.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 36, 197})
        poses.push_back(sweep[size_t(i)]);
    for (const Pose p : {Pose{24, -41, 3.4, 901}, Pose{-52, 18, 5.1, 902}, Pose{37, 55, 6.8, 903},
                         Pose{-8, -59, -4.2, 904}, Pose{58, 3, -27.5, 905}, Pose{-60, 60, 28.9, 906}})
        poses.push_back(p);
    double weakest = 2;
    for (size_t i = 0; i < poses.size(); ++i) {
        const Pose &p = poses[i];
        const cv::Mat frame = sc::hardFrame(scene, size, home, cv::Point2d(home) + cv::Point2d(p.x, p.y), p.angle,
                                            true, p.seed);
        const PositioningResult r = model.search(frame);
        const double px = std::hypot(r.dx + p.x, r.dy + p.y), deg = std::abs(r.angle - p.angle);
        QVERIFY2(r.found && px <= 3.0 && deg <= 2.0,
                 qPrintable(QString("pose (%1, %2, %3 deg): found %4 at dx %5 dy %6 angle %7, score %8")
                                .arg(p.x).arg(p.y).arg(p.angle).arg(r.found).arg(r.dx).arg(r.dy)
                                .arg(r.angle).arg(r.score)));
        weakest = std::min(weakest, r.score);
    }
    double absent = -2;
    for (uint64 seed = 500; seed < 503; ++seed)
        absent = std::max(absent, model.search(sc::hardFrame(scene, size, home, home, 0, false, seed)).score);
    qInfo("weakest right answer %.3f, best score without the part %.3f", weakest, absent);
    QVERIFY2(absent < 0.5 * weakest, qPrintable(QString("%1 against %2").arg(absent).arg(weakest)));
}

void TestPositioning::otherSearchesInBetweenChangeNothing()
{
    // Searches reuse work buffers per thread: a search of another model (other sizes, other
    // border), or of the same model on another frame, must not leave anything behind.
    PositioningModel big, small;
    QVERIFY(big.prepare(templateImage(), AlignmentArea(modelRect), 30, 100));
    QVERIFY(small.prepare(templateImage(), AlignmentArea(cv::Rect(partHome.x - 90, partHome.y - 70, 180, 150)), 20, 40));
    const cv::Mat frame = shiftedFrame({21, -17}, 6.3, 12);
    const PositioningResult first = big.search(frame);
    QVERIFY(first.found);
    small.search(shiftedFrame({-10, 8}, -4.0, 13));
    big.search(cv::Mat(frameSize, CV_8UC1, cv::Scalar(200)));
    const PositioningResult again = big.search(frame);
    QCOMPARE(again.score, first.score);
    QCOMPARE(again.dx, first.dx);
    QCOMPARE(again.dy, first.dy);
    QCOMPARE(again.angle, first.angle);
}

void TestPositioning::absentPartPassesThrough_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("scene");
    QTest::newRow("flat, translation") << 0 << 0;
    QTest::newRow("flat, rotation 30") << 30 << 0;
    QTest::newRow("empty cavity, translation") << 0 << 1;
    QTest::newRow("empty cavity, rotation 30") << 30 << 1;
}

void TestPositioning::absentPartPassesThrough()
{
    QFETCH(int, range);
    QFETCH(int, scene);
    PositioningModel model;
    QVERIFY(model.prepare(templateImage(), AlignmentArea(modelRect), range, 100));
    cv::Mat frame(frameSize, CV_8UC1, cv::Scalar(sc::backgroundLevel));
    if (scene == 1) { // the empty cavity: pockets, ribs and ejector pins, no part
        cv::rectangle(frame, cv::Rect(380, 260, 240, 60), cv::Scalar(60), cv::FILLED);
        cv::rectangle(frame, cv::Rect(400, 420, 90, 70), cv::Scalar(140), cv::FILLED);
        cv::line(frame, cv::Point(350, 360), cv::Point(650, 360), cv::Scalar(200), 5, cv::LINE_AA);
        for (int i = 0; i < 4; ++i)
            cv::circle(frame, cv::Point(540 + 30 * i, 460), 8, cv::Scalar(220), cv::FILLED, cv::LINE_AA);
    }
    sc::addNoise(frame, 5.0, 11);
    cv::Mat corrected;
    const PositioningResult r = model.correct(frame, corrected, range > 0);
    QVERIFY2(r.score < PositioningModel::minScore, qPrintable(QString("score %1").arg(r.score)));
    QVERIFY(!r.found);
    QCOMPARE(r.dx, 0);
    QCOMPARE(r.dy, 0);
    QCOMPARE(corrected.size(), frame.size());
    QCOMPARE(cv::norm(corrected, frame, cv::NORM_INF), 0.0);
}

void TestPositioning::zeroOffsetSearchesModelAreaOnly()
{
    PositioningModel model;
    QVERIFY(model.prepare(templateImage(), AlignmentArea(modelRect), 0, 0));
    QCOMPARE(model.searchRect(), modelRect);
    const PositioningResult r = model.search(shiftedFrame({0, 0}, 0, 3));
    QVERIFY(r.found);
    QCOMPARE(r.dx, 0);
    QCOMPARE(r.dy, 0);
    // A part at the frame corner: the grown rectangle is clipped to the frame.
    PositioningModel corner;
    QVERIFY(corner.prepare(sc::partScene(frameSize, {150, 150}, 0), AlignmentArea(cv::Rect(0, 0, 300, 300)), 0, 100));
    QCOMPARE(corner.searchRect(), cv::Rect(0, 0, 400, 400));
}

void TestPositioning::smallModelUsesOneLevel()
{
    // A 20 x 20 model: a small cross.
    auto draw = [](cv::Point c) {
        cv::Mat img(200, 200, CV_8UC1, cv::Scalar(40));
        cv::rectangle(img, c + cv::Point(-6, -2), c + cv::Point(5, 1), cv::Scalar(220), cv::FILLED);
        cv::rectangle(img, c + cv::Point(-2, -6), c + cv::Point(1, 3), cv::Scalar(220), cv::FILLED);
        return img;
    };
    PositioningModel model;
    QVERIFY(model.prepare(draw({100, 100}), AlignmentArea(cv::Rect(90, 90, 20, 20)), 0, 15));
    QCOMPARE(model.shape().levelCount(), 1);
    const PositioningResult r = model.search(draw({107, 95}));
    QVERIFY(r.found);
    QCOMPARE(r.dx, -7);
    QCOMPARE(r.dy, 5);
}

void TestPositioning::severalPositionAreasAreCombined()
{
    // Two ROIs over two corners of the part: one model from the union of their rectangles,
    // with model points only inside the two shapes.
    const cv::Rect a(partHome.x - 140, partHome.y - 120, 120, 100);
    const cv::Rect b(partHome.x + 30, partHome.y + 10, 110, 110);
    cv::Mat circleMask = cv::Mat::zeros(b.size(), CV_8UC1);
    cv::circle(circleMask, cv::Point(55, 55), 55, cv::Scalar(255), cv::FILLED);
    const AlignmentArea area = AlignmentArea::combine(frameSize, {AlignmentArea(a), AlignmentArea(b, circleMask),
                                                                  AlignmentArea(cv::Rect(5, 5, 0, 10))});
    QCOMPARE(area.rect, a | b);
    QCOMPARE(cv::countNonZero(area.mask), a.area() + cv::countNonZero(circleMask));

    PositioningModel model;
    QVERIFY(model.prepare(templateImage(), area, 30, 100));
    QCOMPARE(model.centre(), cv::Point(area.rect.x + area.rect.width / 2, area.rect.y + area.rect.height / 2));
    const cv::Point off(area.rect.width / 2, area.rect.height / 2);
    for (const ShapePoint &p : model.shape().level(0).points) {
        const cv::Point q = cv::Point(int(p.x), int(p.y)) + off;
        QVERIFY(area.mask.at<uchar>(q) != 0);
    }
    const PositioningResult r = model.search(shiftedFrame({-30, 22}, 0, 9));
    QVERIFY(r.found);
    QVERIFY(std::abs(r.dx - 30) <= 1 && std::abs(r.dy + 22) <= 1);
    QVERIFY(std::abs(r.angle) <= 0.3);
}

void TestPositioning::shiftFrame_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("right, up") << 17 << -9;
    QTest::newRow("left, down") << -40 << 3;
    QTest::newRow("beyond the frame") << 500 << 0;
}

void TestPositioning::shiftFrame()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    cv::Mat frame(60, 80, CV_8UC1);
    cv::randu(frame, 1, 256); // no zero inside, so a zero means "outside"
    cv::Mat out;
    PositioningModel::shiftFrame(frame, out, dx, dy);
    QCOMPARE(out.size(), frame.size());
    for (int y = 0; y < frame.rows; ++y)
        for (int x = 0; x < frame.cols; ++x) {
            const int sx = x - dx, sy = y - dy;
            const int want = (sx >= 0 && sy >= 0 && sx < frame.cols && sy < frame.rows) ? frame.at<uchar>(sy, sx) : 0;
            QCOMPARE(int(out.at<uchar>(y, x)), want);
        }
    cv::Mat inPlace = frame.clone();
    PositioningModel::shiftFrame(inPlace, inPlace, dx, dy);
    QCOMPARE(cv::norm(inPlace, out, cv::NORM_INF), 0.0);
}

void TestPositioning::combinedWarpEqualsPaddedRotation_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<double>("angle");
    QTest::newRow("turn only") << 0 << 0 << 12.5;
    QTest::newRow("shift and turn") << 37 << -21 << -7.3;
    QTest::newRow("large turn near the border") << -90 << 64 << 29.9;
    QTest::newRow("shift only through the warp") << 5 << 8 << 0.0;
}

void TestPositioning::combinedWarpEqualsPaddedRotation()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(double, angle);
    // A frame with a visible white border, so the zero fill and the edge interpolation show.
    cv::Mat frame = sc::texturedScene(cv::Size(640, 480), 3);
    cv::rectangle(frame, cv::Rect(0, 0, 640, 480), cv::Scalar(255), 4);
    const cv::Point centre(300, 260);
    const cv::Mat reference = paddedCorrection(frame, centre, dx, dy, angle);
    cv::Mat combined;
    PositioningModel::rotateFrame(frame, combined, cv::Point2d(centre), dx, dy, angle);
    QCOMPARE(combined.size(), frame.size());
    QCOMPARE(combined.type(), frame.type());

    // The two differ only where OpenCV's fixed-point warp rounds the source position into
    // another 1/32-pixel interpolation bin; the bigger offsets of the padded image change that
    // rounding. One bin across the white border is 255/32 < 8 grey levels.
    cv::Mat diff;
    cv::absdiff(reference, combined, diff);
    double maxDiff = 0;
    cv::minMaxLoc(diff, nullptr, &maxDiff);
    const int differing = cv::countNonZero(diff);
    QVERIFY2(maxDiff <= 8.0, qPrintable(QString("max difference %1").arg(maxDiff)));
    QVERIFY2(differing <= int(frame.total() / 200), qPrintable(QString("%1 pixels differ").arg(differing)));

    // Against the exact bilinear result (double precision, zero outside) the single warp is
    // as close as the padded one (within 1 %: either may win a rounding).
    const cv::Matx23d m = PositioningModel::correctionMatrix(cv::Point2d(centre), dx, dy, angle);
    cv::Matx23d inv;
    cv::invertAffineTransform(m, inv);
    auto exact = [&](int x, int y) {
        const double sx = inv(0, 0) * x + inv(0, 1) * y + inv(0, 2);
        const double sy = inv(1, 0) * x + inv(1, 1) * y + inv(1, 2);
        const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
        const double fx = sx - x0, fy = sy - y0;
        auto px = [&](int xx, int yy) {
            return (xx >= 0 && yy >= 0 && xx < frame.cols && yy < frame.rows) ? double(frame.at<uchar>(yy, xx)) : 0.0;
        };
        return (1 - fy) * ((1 - fx) * px(x0, y0) + fx * px(x0 + 1, y0))
               + fy * ((1 - fx) * px(x0, y0 + 1) + fx * px(x0 + 1, y0 + 1));
    };
    double errCombined = 0, errPadded = 0;
    for (int y = 0; y < frame.rows; ++y)
        for (int x = 0; x < frame.cols; ++x) {
            const double e = exact(x, y);
            errCombined += std::abs(combined.at<uchar>(y, x) - e);
            errPadded += std::abs(reference.at<uchar>(y, x) - e);
        }
    QVERIFY2(errCombined <= errPadded * 1.01 + 1.0,
             qPrintable(QString("error to exact: single warp %1, padded %2").arg(errCombined).arg(errPadded)));
    // The mean error of both is below one grey level: same geometry, sign and centre.
    QVERIFY(errCombined / double(frame.total()) < 1.0);
}

void TestPositioning::switchesAndColourPassThrough_data()
{
    QTest::addColumn<int>("motionCorrection");
    QTest::addColumn<bool>("colour");
    QTest::newRow("positioning off") << -1 << false;
    QTest::newRow("colour camera, positioning on") << 0 << true;
}

void TestPositioning::switchesAndColourPassThrough()
{
    QFETCH(int, motionCorrection);
    QFETCH(bool, colour);
    SysParam p = initialSysParam();
    p.motionCorrection = motionCorrection;
    p.angle = 30;
    p.offset = 100;
    p.angleCorrection = 0;
    p.colorCamera[2] = colour ? 1 : 0;
    const AlignmentSettings s = AlignmentSettings::fromParams(p, 2);
    QCOMPARE(s.positioningOn(), motionCorrection != -1 && !colour);
    FrameAligner aligner;
    aligner.prepare(s, templateImage(), {AlignmentArea(modelRect)}, {});
    QVERIFY(!aligner.positioning().trained());
    cv::Mat raw = shiftedFrame({30, 30}, 10, 4);
    if (colour)
        cv::cvtColor(raw, raw, cv::COLOR_GRAY2BGRA);
    cv::Mat registered, corrected;
    aligner.align(s, raw, registered, corrected);
    QCOMPARE(corrected.type(), raw.type());
    QCOMPARE(corrected.size(), raw.size());
    QCOMPARE(cv::norm(corrected, raw, cv::NORM_INF), 0.0);
    QVERIFY(corrected.data != raw.data);
}

void TestPositioning::translationOnlyShiftsFrame()
{
    // angle 0, positioning on: the correction is a pure shift (exact pixel copies).
    AlignmentSettings s;
    s.motionCorrection = 0;
    s.angle = 0;
    s.offset = 100;
    FrameAligner aligner;
    aligner.prepare(s, templateImage(), {AlignmentArea(modelRect)}, {});
    QVERIFY(aligner.positioning().trained());
    QVERIFY(!aligner.positioning().rotation());
    const cv::Mat raw = shiftedFrame({-23, 41}, 0, 8);
    cv::Mat registered, corrected, expected;
    aligner.align(s, raw, registered, corrected);
    const PositioningResult &r = aligner.lastPosition();
    QVERIFY(r.found);
    QCOMPARE(r.angle, 0.0);
    QVERIFY(std::abs(r.dx - 23) <= 1 && std::abs(r.dy + 41) <= 1);
    PositioningModel::shiftFrame(raw, expected, r.dx, r.dy);
    QCOMPARE(cv::norm(corrected, expected, cv::NORM_INF), 0.0);
    QCOMPARE(cv::norm(registered, raw, cv::NORM_INF), 0.0); // registration off
}

void TestPositioning::unusableInputPassesThrough()
{
    PositioningModel model;
    // Untrained model, a flat template (no edges) and a frame of another size.
    cv::Mat corrected;
    const cv::Mat frame = shiftedFrame({10, 0}, 0, 2);
    QVERIFY(!model.correct(frame, corrected, true).found);
    QCOMPARE(cv::norm(corrected, frame, cv::NORM_INF), 0.0);
    QVERIFY(!model.prepare(cv::Mat(frameSize, CV_8UC1, cv::Scalar(100)), AlignmentArea(modelRect), 0, 50));
    QVERIFY(!model.trained());
    QVERIFY(model.prepare(templateImage(), AlignmentArea(modelRect), 0, 50));
    cv::Mat smaller = frame(cv::Rect(0, 0, 800, 600)).clone();
    QVERIFY(!model.correct(smaller, corrected, false).found);
    QCOMPARE(cv::norm(corrected, smaller, cv::NORM_INF), 0.0);
}

QTEST_APPLESS_MAIN(TestPositioning)
#include "tst_positioning.moc"
