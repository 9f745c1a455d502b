// The frame warps of alignment against OpenCV's: every pixel the same as cv::warpPerspective /
// cv::warpAffine (bilinear, constant border 0), for the maps alignment makes and for maps that
// push the frame partly or wholly outside, on odd sizes and on cut-outs.
#include "engine/alignment/framewarp.h"
#include "syntheticscene.h"

#include <QtTest>

#include <opencv2/imgproc.hpp>

using namespace alignment;
namespace sc = syntheticscene;

Q_DECLARE_METATYPE(cv::Size)
Q_DECLARE_METATYPE(cv::Point2d)

namespace {

// A source of the given size: a textured scene (edges at every angle) with fine noise, so that
// every fraction of a pixel gives another value.
cv::Mat source(cv::Size size, uint64 seed)
{
    cv::Mat s = sc::texturedScene(cv::Size(std::max(size.width, 8), std::max(size.height, 8)), seed);
    sc::addNoise(s, 6.0, seed + 1);
    return s(cv::Rect(cv::Point(), size)).clone();
}

// The homography of a turn by `angle` about `centre` with scale, shift and a perspective part.
cv::Matx33d homography(cv::Point2f centre, double angle, double scale, cv::Point2d shift, double px, double py)
{
    const cv::Mat r = cv::getRotationMatrix2D(centre, angle, scale);
    cv::Matx33d h = cv::Matx33d::eye();
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            h(i, j) = r.at<double>(i, j);
    h(0, 2) += shift.x;
    h(1, 2) += shift.y;
    h(2, 0) = px;
    h(2, 1) = py;
    return h;
}

cv::Matx23d affinePart(const cv::Matx33d &h)
{
    return cv::Matx23d(h(0, 0), h(0, 1), h(0, 2), h(1, 0), h(1, 1), h(1, 2));
}

// Pixels of a and b that differ (-1 when their sizes or types differ).
int differing(const cv::Mat &a, const cv::Mat &b)
{
    if (a.size() != b.size() || a.type() != b.type())
        return -1;
    return cv::countNonZero(a != b);
}

} // namespace

class TestFrameWarp : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { FrameWarp::forcePlainLoops(false); }
    void sameAsOpenCv_data();
    void sameAsOpenCv();
    void randomMaps_data();
    void randomMaps();
    void cutOutSource();
    void sharedBuffer();
    void singlePrecisionPositions_data();
    void singlePrecisionPositions();
};

void TestFrameWarp::sameAsOpenCv_data()
{
    QTest::addColumn<bool>("plain");  // the plain loops forced (else AVX2 where the processor has it)
    QTest::addColumn<cv::Size>("size");
    QTest::addColumn<cv::Size>("out");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("scale");
    QTest::addColumn<cv::Point2d>("shift");
    QTest::addColumn<double>("px");  // perspective terms (homography only)
    QTest::addColumn<double>("py");
    const cv::Size hd(1920, 1080), vga(640, 480);
    for (const bool plain : {false, true}) {
        const char *form = plain ? "plain" : "fast";
        QTest::addRow("%s, identity", form) << plain << vga << vga << 0.0 << 1.0 << cv::Point2d(0, 0) << 0.0 << 0.0;
        QTest::addRow("%s, whole-pixel shift", form) << plain << vga << vga << 0.0 << 1.0 << cv::Point2d(37, -22) << 0.0 << 0.0;
        QTest::addRow("%s, fractional shift", form) << plain << vga << vga << 0.0 << 1.0 << cv::Point2d(3.3, -7.71) << 0.0 << 0.0;
        QTest::addRow("%s, camera shake, full frame", form) << plain << hd << hd << 1.5 << 1.01 << cv::Point2d(12, -7) << 0.0 << 0.0;
        QTest::addRow("%s, part turned 17.3 degrees", form) << plain << hd << hd << 17.3 << 1.0 << cv::Point2d(28, -31) << 0.0 << 0.0;
        QTest::addRow("%s, turned -29 degrees", form) << plain << vga << vga << -29.0 << 1.0 << cv::Point2d(-5, 9) << 0.0 << 0.0;
        QTest::addRow("%s, half turn", form) << plain << vga << vga << 180.0 << 1.0 << cv::Point2d(0, 0) << 0.0 << 0.0;
        QTest::addRow("%s, perspective", form) << plain << hd << hd << 2.0 << 0.98 << cv::Point2d(20, 10) << 4e-5 << -3e-5;
        QTest::addRow("%s, strong perspective", form) << plain << vga << vga << -8.0 << 1.1 << cv::Point2d(-40, 25) << 6e-4 << 5e-4;
        QTest::addRow("%s, mostly outside", form) << plain << vga << vga << 10.0 << 1.0 << cv::Point2d(600, 430) << 0.0 << 0.0;
        QTest::addRow("%s, wholly outside", form) << plain << vga << vga << 0.0 << 1.0 << cv::Point2d(5000, 0) << 0.0 << 0.0;
        QTest::addRow("%s, enlarged", form) << plain << vga << vga << 5.0 << 3.7 << cv::Point2d(0, 0) << 0.0 << 0.0;
        QTest::addRow("%s, shrunk", form) << plain << vga << vga << -5.0 << 0.27 << cv::Point2d(0, 0) << 1e-5 << 0.0;
        QTest::addRow("%s, odd sizes", form) << plain << cv::Size(333, 101) << cv::Size(257, 131) << 7.0 << 1.0 << cv::Point2d(1.5, 2.5) << 1e-4 << 0.0;
        QTest::addRow("%s, narrow", form) << plain << cv::Size(5, 300) << cv::Size(7, 290) << 3.0 << 1.0 << cv::Point2d(0.4, 0) << 0.0 << 0.0;
        QTest::addRow("%s, one row", form) << plain << cv::Size(50, 1) << cv::Size(50, 1) << 0.0 << 1.0 << cv::Point2d(0.5, 0.25) << 0.0 << 0.0;
        QTest::addRow("%s, one pixel", form) << plain << cv::Size(1, 1) << cv::Size(3, 3) << 0.0 << 1.0 << cv::Point2d(0.5, 0.5) << 0.0 << 0.0;
        QTest::addRow("%s, output wider than a block", form) << plain << vga << cv::Size(1000, 17) << 12.0 << 1.0 << cv::Point2d(-3, 0) << 2e-5 << 1e-5;
    }
}

void TestFrameWarp::sameAsOpenCv()
{
    QFETCH(bool, plain);
    QFETCH(cv::Size, size);
    QFETCH(cv::Size, out);
    QFETCH(double, angle);
    QFETCH(double, scale);
    QFETCH(cv::Point2d, shift);
    QFETCH(double, px);
    QFETCH(double, py);
    const cv::Mat src = source(size, 5);
    const cv::Matx33d h = homography(cv::Point2f(size.width / 2.f, size.height / 2.f), angle, scale, shift, px, py);
    FrameWarp::forcePlainLoops(plain);
    cv::Mat expected, ours;
    cv::warpPerspective(src, expected, cv::Mat(h), out, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    FrameWarp::perspective(src, ours, h, out);
    QCOMPARE(differing(ours, expected), 0);
    const cv::Matx23d a = affinePart(h);
    cv::warpAffine(src, expected, cv::Mat(a), out, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    FrameWarp::affine(src, ours, a, out);
    FrameWarp::forcePlainLoops(false);
    QCOMPARE(differing(ours, expected), 0);
    // The output must carry the picture, not only the border (unless the map leaves nothing).
    if (shift.x < 1000)
        QVERIFY(cv::countNonZero(ours) > 0);
}

void TestFrameWarp::randomMaps_data()
{
    QTest::addColumn<bool>("plain");
    QTest::newRow("fast") << false;
    QTest::newRow("plain") << true;
}

void TestFrameWarp::randomMaps()
{
    QFETCH(bool, plain);
    FrameWarp::forcePlainLoops(plain);
    // Maps of the kind registration and positioning make, drawn at random (fixed seed), on one
    // frame; a reused output buffer each time.
    const cv::Mat src = source(cv::Size(800, 600), 9);
    cv::RNG rng(2024);
    cv::Mat expected, ours, oursAffine;
    for (int i = 0; i < 40; ++i) {
        const cv::Point2f centre(rng.uniform(0.f, 800.f), rng.uniform(0.f, 600.f));
        const cv::Matx33d h = homography(centre, rng.uniform(-40.0, 40.0), rng.uniform(0.9, 1.1),
                                         cv::Point2d(rng.uniform(-80.0, 80.0), rng.uniform(-80.0, 80.0)),
                                         rng.uniform(-1e-4, 1e-4), rng.uniform(-1e-4, 1e-4));
        cv::warpPerspective(src, expected, cv::Mat(h), src.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                            cv::Scalar::all(0));
        FrameWarp::perspective(src, ours, h, src.size());
        QCOMPARE(differing(ours, expected), 0);
        cv::warpAffine(src, expected, cv::Mat(affinePart(h)), src.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar::all(0));
        FrameWarp::affine(src, oursAffine, affinePart(h), src.size());
        QCOMPARE(differing(oursAffine, expected), 0);
    }
}

void TestFrameWarp::cutOutSource()
{
    // A source that is a view into a larger image (row step larger than its width): the pixels
    // around it are not part of it and must read as border.
    const cv::Mat big = source(cv::Size(700, 500), 3);
    const cv::Mat view = big(cv::Rect(50, 40, 600, 400));
    const cv::Matx33d h = homography(cv::Point2f(300, 200), 11.0, 1.0, cv::Point2d(25, -15), 5e-5, 0);
    cv::Mat expected, ours;
    cv::warpPerspective(view, expected, cv::Mat(h), view.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        cv::Scalar::all(0));
    FrameWarp::perspective(view, ours, h, view.size());
    QCOMPARE(differing(ours, expected), 0);
    cv::warpAffine(view, expected, cv::Mat(affinePart(h)), view.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    FrameWarp::affine(view, ours, affinePart(h), view.size());
    QCOMPARE(differing(ours, expected), 0);
}

void TestFrameWarp::sharedBuffer()
{
    // Writing into the source's own buffer still reads the source as it was.
    const cv::Mat src = source(cv::Size(320, 240), 4);
    const cv::Matx33d h = homography(cv::Point2f(160, 120), 6.0, 1.0, cv::Point2d(4, 3), 0, 0);
    cv::Mat expected;
    cv::warpAffine(src, expected, cv::Mat(affinePart(h)), src.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    cv::Mat inPlace = src.clone();
    FrameWarp::affine(inPlace, inPlace, affinePart(h), src.size());
    QCOMPARE(differing(inPlace, expected), 0);
    cv::warpPerspective(src, expected, cv::Mat(h), src.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        cv::Scalar::all(0));
    inPlace = src.clone();
    FrameWarp::perspective(inPlace, inPlace, h, src.size());
    QCOMPARE(differing(inPlace, expected), 0);
}

void TestFrameWarp::singlePrecisionPositions_data()
{
    QTest::addColumn<bool>("plain");
    QTest::newRow("fast") << false;
    QTest::newRow("plain: the same pixels as OpenCV") << true;
}

void TestFrameWarp::singlePrecisionPositions()
{
    QFETCH(bool, plain);
    FrameWarp::forcePlainLoops(plain);
    // Maps of the kind a capture composes (camera move, then shift and turn of the part), at
    // random (fixed seed) on a full-size frame, and the frame cut to a search rectangle.
    const cv::Mat src = source(cv::Size(1920, 1080), 12);
    cv::RNG rng(77);
    cv::Mat expected, ours;
    int worst = 0;
    long changed = 0, pixels = 0;
    double sum = 0;
    for (int i = 0; i < 12; ++i) {
        const cv::Point2f centre(rng.uniform(0.f, 1920.f), rng.uniform(0.f, 1080.f));
        cv::Matx33d h = homography(centre, rng.uniform(-40.0, 40.0), rng.uniform(0.95, 1.05),
                                   cv::Point2d(rng.uniform(-80.0, 80.0), rng.uniform(-80.0, 80.0)),
                                   rng.uniform(-4e-5, 4e-5), rng.uniform(-4e-5, 4e-5));
        cv::Size out = src.size();
        if (i % 3 == 2) { // the search rectangle only: the map moved to its corner
            h = cv::Matx33d(1, 0, -700, 0, 1, -290, 0, 0, 1) * h;
            out = cv::Size(500, 500);
        }
        cv::warpPerspective(src, expected, cv::Mat(h), out, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                            cv::Scalar::all(0));
        FrameWarp::perspective(src, ours, h, out, FrameWarp::Positions::Single);
        QCOMPARE(ours.size(), out);
        QCOMPARE(ours.type(), CV_8UC1);
        cv::Mat d;
        cv::absdiff(ours, expected, d);
        double top = 0;
        cv::minMaxLoc(d, nullptr, &top);
        worst = std::max(worst, int(top));
        changed += cv::countNonZero(d);
        sum += cv::sum(d)[0];
        pixels += long(d.total());
    }
    FrameWarp::forcePlainLoops(false);
    qInfo("%ld of %ld pixels differ from OpenCV's, by %d at most, %.4f on average", changed, pixels, worst,
          sum / double(pixels));
    if (plain || !FrameWarp::vectorised()) {
        QCOMPARE(changed, 0L);
        return;
    }
    // A position on the neighbouring 1/32 step now and then: few pixels, small differences.
    QVERIFY(changed < pixels / 500);
    QVERIFY(worst <= 16);
    QVERIFY(sum / double(pixels) < 0.01);
}

QTEST_APPLESS_MAIN(TestFrameWarp)
#include "tst_framewarp.moc"
