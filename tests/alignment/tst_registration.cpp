// Image registration on synthetic scenes, and the whole per-capture sequence
// raw -> registered -> corrected.
#include "engine/alignment/framealigner.h"
#include "engine/alignment/registrationmodel.h"
#include "params/sysparam.h"
#include "syntheticscene.h"

#include <QtTest>

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

using namespace alignment;
namespace sc = syntheticscene;

// Registering cv::Mat and cv::Size as metatypes lets them serve as QTest data columns and be read
// back with QFETCH in the data-driven tests below.
Q_DECLARE_METATYPE(cv::Mat)
Q_DECLARE_METATYPE(cv::Size)

namespace {

// Default frame size for the shared template, for makeHomography and for most scenes here.
const cv::Size frameSize(1280, 720);

cv::Mat templateImage()
{
    // Built once, on the first call, from seed 21 and kept for the whole run. A cv::Mat copy
    // shares pixel data, so any caller that paints on the result must clone it first, as
    // mouldScene does.
    static cv::Mat t;
    if (t.empty())
        t = sc::texturedScene(frameSize, 21);
    return t;
}

// Map a point through a 3 x 3 homography.
cv::Point2d mapPoint(const cv::Mat &H, cv::Point2d p)
{
    // Converting to CV_64F lets a float homography be read through at<double>.
    cv::Mat h;
    H.convertTo(h, CV_64F);
    // Projective divide: w is 1 for any affine H, so a pure shift (tx, ty) maps (x, y) to (x + tx,
    // y + ty).
    const double w = h.at<double>(2, 0) * p.x + h.at<double>(2, 1) * p.y + h.at<double>(2, 2);
    return {(h.at<double>(0, 0) * p.x + h.at<double>(0, 1) * p.y + h.at<double>(0, 2)) / w,
            (h.at<double>(1, 0) * p.x + h.at<double>(1, 1) * p.y + h.at<double>(1, 2)) / w};
}

// Shift, rotation about the frame centre, scale and perspective terms as one homography.
cv::Mat makeHomography(double tx, double ty, double angle, double scale, double px, double py,
                       cv::Size size = frameSize)
{
    // For 1280 x 720 the centre is (640, 360). The rotation and scale keep that point fixed before
    // the shift is added.
    const cv::Point2f c(size.width / 2.f, size.height / 2.f);
    // OpenCV takes the angle in degrees, and a positive value turns counter-clockwise in image
    // coordinates.
    cv::Mat a = cv::getRotationMatrix2D(c, angle, scale);
    cv::Mat H = cv::Mat::eye(3, 3, CV_64F);
    // The 2 x 3 affine fills the top two rows, and the bottom row stays (0, 0, 1) from eye().
    a.copyTo(H.rowRange(0, 2));
    // Adding the shift to the translation column applies it after rotation and scale, so with
    // angle 0 and scale 1, tx = 14 and ty = -9 send the centre to (654, 351).
    H.at<double>(0, 2) += tx;
    H.at<double>(1, 2) += ty;
    cv::Mat P = cv::Mat::eye(3, 3, CV_64F);
    P.at<double>(2, 0) = px;
    P.at<double>(2, 1) = py;
    // Perspective about the centre: move the centre to the origin, tilt, move back.
    cv::Mat T = (cv::Mat_<double>(3, 3) << 1, 0, -c.x, 0, 1, -c.y, 0, 0, 1);
    cv::Mat Ti = (cv::Mat_<double>(3, 3) << 1, 0, c.x, 0, 1, c.y, 0, 0, 1);
    // The tilt acts first and the rotation, scale and shift after it. With px = py = 0, P is the
    // identity, Ti * P * T collapses to the identity and H is just the affine.
    return H * (Ti * P * T);
}

// The plain registration: SIFT on both images (same scale and area as the model), brute-force
// matching with the ratio test, RANSAC homography from frame to template points.
cv::Mat referenceHomography(const cv::Mat &frame, const cv::Mat &templ, const cv::Mat &areaMask)
{
    // The scale comes from the model's own rule, so both pipelines detect features at the same
    // resolution.
    const float s = RegistrationModel::scaleFor(frame.size());
    cv::Mat a = frame, b = templ, m = areaMask;
    if (s != 1.f) {
        // The mask is shrunk with the images so that it still covers the same area. SIFT treats
        // any non-zero mask pixel as inside.
        cv::resize(frame, a, cv::Size(), s, s, cv::INTER_LINEAR_EXACT);
        cv::resize(templ, b, cv::Size(), s, s, cv::INTER_LINEAR_EXACT);
        cv::resize(areaMask, m, cv::Size(), s, s, cv::INTER_LINEAR_EXACT);
    }
    // These arguments equal OpenCV's SIFT defaults: no feature limit, 3 layers per octave,
    // contrast threshold 0.04, edge threshold 10 and sigma 1.6.
    const cv::Ptr<cv::SIFT> sift = cv::SIFT::create(0, 3, 0.04, 10, 1.6);
    std::vector<cv::KeyPoint> ka, kb;
    cv::Mat da, db;
    sift->detectAndCompute(a, m, ka, da);
    sift->detectAndCompute(b, m, kb, db);
    // Returning an empty matrix when either image has no descriptors makes the caller's non-empty
    // check fail the row.
    if (da.empty() || db.empty())
        return cv::Mat();
    std::vector<std::vector<cv::DMatch>> knn;
    // Two nearest neighbours per frame descriptor are needed for the ratio test below.
    cv::BFMatcher(cv::NORM_L2).knnMatch(da, db, knn, 2);
    std::vector<cv::Point2f> from, to;
    for (const auto &k : knn)
        if (k.size() == 2 && k[0].distance < 0.75f * k[1].distance) {
            // Dividing by s returns the keypoints to full-resolution coordinates, so the
            // homography acts on the full-size frame and template.
            from.push_back(ka[size_t(k[0].queryIdx)].pt / s);
            to.push_back(kb[size_t(k[0].trainIdx)].pt / s);
        }
    // findHomography needs at least four correspondences.
    if (from.size() < 4)
        return cv::Mat();
    // RANSAC with a 3 px reprojection threshold in full-size pixels, at most 2000 iterations and
    // confidence 0.995.
    return cv::findHomography(from, to, cv::RANSAC, 3.0, cv::noArray(), 2000, 0.995);
}

// Largest distance over the frame corners and centre between a template point and where the
// found map (frame -> template) puts its image under the true move (template -> frame).
double cornerError(const cv::Mat &found, const cv::Mat &truth, cv::Size size)
{
    // Probes sit on the last pixel index, so a 1280 x 720 frame gives corners at x = 1279 and y =
    // 719.
    const double w = size.width - 1, h = size.height - 1;
    double worst = 0;
    // truth takes a template point into the frame and found should bring it straight back. An
    // exact inverse gives 0, and a found map that is off by a 1 px shift gives 1.
    for (const cv::Point2d p : {cv::Point2d(0, 0), cv::Point2d(w, 0), cv::Point2d(0, h), cv::Point2d(w, h),
                                cv::Point2d(w / 2, h / 2)})
        worst = std::max(worst, cv::norm(mapPoint(found, mapPoint(truth, p)) - p));
    return worst;
}

// Mean absolute grey-level difference inside a border of width inset. The inset skips the edge
// pixels that warps fill by replication. Only the first channel of the mean is returned.
double interiorMeanDiff(const cv::Mat &a, const cv::Mat &b, int inset)
{
    // For 1280 x 720 with inset 80 this compares a 1120 x 560 rectangle.
    const cv::Rect r(inset, inset, a.cols - 2 * inset, a.rows - 2 * inset);
    cv::Mat d;
    cv::absdiff(a(r), b(r), d);
    return cv::mean(d)[0];
}

// A mould with a flat cavity floor and the part on it (part centre at `home` in the template).
const cv::Point sceneHome(640, 360);

cv::Mat mouldScene(cv::Point2d partAt, double angle, int seed = 21)
{
    // Seed 21 starts from a clone of the cached template so that the cache is not painted over.
    // Any other seed builds an unrelated textured scene.
    cv::Mat img = seed == 21 ? templateImage().clone() : sc::texturedScene(frameSize, seed);
    // The flat floor spans x 440-839 and y 160-559, a 400 px square centred on sceneHome.
    img(cv::Rect(440, 160, 400, 400)).setTo(sc::backgroundLevel);
    sc::drawPart(img, partAt, angle);
    return img;
}

// The capture of mouldScene: the camera has moved a little (homography) and the part sits
// shifted by (28, -19) and turned by 7.5 degrees in the cavity.
cv::Mat movedMouldCapture(int seed = 21)
{
    cv::Mat raw;
    // The part is moved and turned inside the scene first. The whole scene is then warped by the
    // camera move (shift -12, 8 and 1.5 degrees), with edge pixels replicated.
    cv::warpPerspective(mouldScene(cv::Point2d(sceneHome) + cv::Point2d(28, -19), 7.5, seed), raw,
                        makeHomography(-12, 8, 1.5, 1.0, 0, 0), frameSize, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    // Noise is added after the warp, so it is not interpolated.
    sc::addNoise(raw, 3.0, 8);
    return raw;
}

// Registration on the mould around the cavity; positioning on the part.
const std::vector<AlignmentArea> &mouldAreas()
{
    // Two tall strips, x 40-399 and x 880-1239, lie either side of the cavity. Registration
    // therefore never sees the floor where the part moves.
    static const std::vector<AlignmentArea> a = {AlignmentArea(cv::Rect(40, 40, 360, 640)),
                                                 AlignmentArea(cv::Rect(880, 40, 360, 640))};
    return a;
}

const std::vector<AlignmentArea> &partArea()
{
    // A 280 px square (x 500-779, y 220-499) centred on the part's home, inside the 400 px floor.
    static const std::vector<AlignmentArea> a = {
        AlignmentArea(cv::Rect(sceneHome.x - 140, sceneHome.y - 140, 280, 280))};
    return a;
}

int differing(const cv::Mat &a, const cv::Mat &b, const cv::Rect &roi)
{
    cv::Mat d;
    cv::absdiff(a(roi), b(roi), d);
    // d > 50 yields a 255/0 mask, so the count is the number of pixels whose grey levels differ by
    // more than 50.
    return cv::countNonZero(d > 50);
}

} // namespace

// Each private slot is a QTest test function. A slot ending in _data supplies the rows for the
// test of the same name.
class TestRegistration : public QObject
{
    Q_OBJECT

private slots:
    void scaleFor_data();
    void scaleFor();
    void areaMask();
    void areaLimitsFeatures();
    void recoversKnownHomography_data();
    void recoversKnownHomography();
    void accuracyAgainstReference_data();
    void accuracyAgainstReference();
    void chanceViewsAreRejected_data();
    void chanceViewsAreRejected();
    void identicalFrameGivesIdentity();
    void failuresGiveExactCopy_data();
    void failuresGiveExactCopy();
    void switchOffAndColourPassThrough_data();
    void switchOffAndColourPassThrough();
    void wholeSequenceLinesUpShiftedPart();
    void oneWarpAgreesWithStages_data();
    void oneWarpAgreesWithStages();
};

void TestRegistration::scaleFor_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<double>("scale");
    // The rows agree with a scale of sqrt(500000 / (w * h)) capped at 1. For 2592 x 1944 that is
    // sqrt(500000 / 5038848) ≈ 0.315, and for 1920 x 1080 it is sqrt(0.2411) ≈ 0.491.
    QTest::newRow("2592x1944") << 2592 << 1944 << 0.315;
    QTest::newRow("1920x1080") << 1920 << 1080 << 0.491;
    // 640 x 480 is 307200 pixels, below the 500000 of the 1000 x 500 row, so the scale stays at 1.
    QTest::newRow("640x480 is never enlarged") << 640 << 480 << 1.0;
    QTest::newRow("1000x500 exactly") << 1000 << 500 << 1.0;
}

void TestRegistration::scaleFor()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(double, scale);
    // The 0.0005 tolerance absorbs the rounding of the expected values to three decimals.
    QVERIFY(std::abs(RegistrationModel::scaleFor(cv::Size(w, h)) - scale) < 0.0005);
}

void TestRegistration::areaMask()
{
    // No ROI: columns 160-639 and rows 120-479 of a 640 x 480 frame.
    cv::Mat m = AlignmentArea::frameMask(cv::Size(640, 480), {});
    // 480 columns times 360 rows are set. The next four checks sit just inside and just outside
    // that rectangle's edges.
    QCOMPARE(cv::countNonZero(m), 480 * 360);
    QCOMPARE(int(m.at<uchar>(120, 160)), 255);
    QCOMPARE(int(m.at<uchar>(479, 639)), 255);
    QCOMPARE(int(m.at<uchar>(119, 300)), 0);
    QCOMPARE(int(m.at<uchar>(300, 159)), 0);
    // ROIs: union of their shapes; an empty ROI adds nothing; a ROI over the edge is clipped.
    cv::Mat circle = cv::Mat::zeros(100, 100, CV_8UC1);
    cv::circle(circle, cv::Point(50, 50), 50, cv::Scalar(255), cv::FILLED);
    // Four areas: a circular mask in a 100 px box at (10, 10), a full 100 px box at (60, 60), a
    // zero-sized box, and a box at (600, 400) that runs past the right and bottom edges.
    m = AlignmentArea::frameMask(cv::Size(640, 480),
                                 {AlignmentArea(cv::Rect(10, 10, 100, 100), circle),
                                  AlignmentArea(cv::Rect(60, 60, 100, 100)),
                                  AlignmentArea(cv::Rect(300, 300, 0, 0)),
                                  AlignmentArea(cv::Rect(600, 400, 100, 100))});
    // (12, 12) lies about 67 px from the circle's centre at (60, 60), so it falls outside the
    // radius of 50.
    QCOMPARE(int(m.at<uchar>(12, 12)), 0);    // circle corner
    QCOMPARE(int(m.at<uchar>(60, 60)), 255);  // circle inside
    // (150, 150) lies only in the second box, which covers 60-159.
    QCOMPARE(int(m.at<uchar>(150, 150)), 255);
    // The bottom-right pixel is set because the box over the edge is clipped, not dropped.
    QCOMPARE(int(m.at<uchar>(479, 639)), 255);
    QCOMPARE(int(m.at<uchar>(300, 300)), 0);
    QCOMPARE(int(m.at<uchar>(200, 400)), 0);  // no default area once a ROI exists
}

void TestRegistration::areaLimitsFeatures()
{
    const cv::Rect roi(100, 80, 400, 300);
    RegistrationModel model;
    // Only the 400 x 300 rectangle at (100, 80) is open to feature detection.
    QVERIFY(model.prepare(templateImage(), AlignmentArea::frameMask(frameSize, {AlignmentArea(roi)})));
    QVERIFY(model.templateKeypoints() > 50);
    // Template keypoints are kept in scaled coordinates, so they are divided by s before the
    // containment test.
    const float s = model.scale();
    // A 1280 x 720 frame exceeds 500000 pixels, so the model works at reduced scale.
    QVERIFY(s < 1.f);
    // A 3 px margin on each side allows for positions taken at the reduced scale landing slightly
    // outside the rectangle once scaled back.
    const cv::Rect grown(roi.x - 3, roi.y - 3, roi.width + 6, roi.height + 6);
    for (const cv::KeyPoint &k : model.templateFeatures().keypoints)
        QVERIFY(grown.contains(cv::Point(k.pt / s)));
    QCOMPARE(model.templateFeatures().img_idx, 1);
}

void TestRegistration::recoversKnownHomography_data()
{
    QTest::addColumn<cv::Mat>("H");
    QTest::newRow("shift and 2 deg") << makeHomography(14, -9, 2.0, 1.0, 0, 0);
    QTest::newRow("scale 1.04, -3 deg") << makeHomography(-20, 11, -3.0, 1.04, 0, 0);
    // The perspective terms are small: 640 px from the centre, 4e-5 changes w by about 0.026.
    QTest::newRow("perspective tilt") << makeHomography(6, 4, 0.5, 1.0, 4e-5, -3e-5);
}

void TestRegistration::recoversKnownHomography()
{
    QFETCH(cv::Mat, H);
    const cv::Mat templ = templateImage();
    RegistrationModel model;
    // An empty area list gives the default area from areaMask.
    QVERIFY(model.prepare(templ, AlignmentArea::frameMask(frameSize, {})));
    // The camera moved: the frame sees the template through H, darker and noisy.
    cv::Mat frame;
    // H maps template to frame, so the frame is the template as seen by the moved camera.
    cv::warpPerspective(templ, frame, H, frameSize, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    sc::changeBrightness(frame, 0.9, 12);
    sc::addNoise(frame, 4.0, 5);

    cv::Mat registered, found;
    int pairs = 0;
    // found should map frame points back onto the template, and pairs reports how many
    // correspondences were used.
    QVERIFY(model.registerFrame(frame, registered, &found, &pairs));
    QVERIFY(pairs >= 4);
    QCOMPARE(found.size(), cv::Size(3, 3));
    // Probes sit 40 px inside the corners, where replicated borders do not disturb the features.
    const std::vector<cv::Point2d> probes = {{40, 40}, {1240, 40}, {40, 680}, {1240, 680}, {640, 360}};
    for (const cv::Point2d &p : probes) {
        const cv::Point2d back = mapPoint(found, mapPoint(H, p));
        QVERIFY2(cv::norm(back - p) <= 1.5,
                 qPrintable(QString("(%1,%2) comes back at (%3,%4)").arg(p.x).arg(p.y).arg(back.x).arg(back.y)));
    }
    // The registered frame lines up with the template (same brightness change applied).
    cv::Mat expected;
    // The expected picture gets the same gain 0.9 and offset 12 as the frame. Only the geometry
    // should then differ.
    templ.convertTo(expected, CV_8U, 0.9, 12);
    const double before = interiorMeanDiff(frame, expected, 80);
    const double after = interiorMeanDiff(registered, expected, 80);
    // After registration the mean difference must be below 4 grey levels and below a quarter of
    // the difference before it. With 20 before, it must stay under 4.
    QVERIFY2(after < 4.0 && after < before / 4, qPrintable(QString("mean difference %1 before, %2 after").arg(before).arg(after)));
}

void TestRegistration::accuracyAgainstReference_data()
{
    QTest::addColumn<int>("scene");      // 0 textured mould, 1 mould with the part moved in it
    QTest::addColumn<cv::Size>("size");
    QTest::addColumn<cv::Mat>("H");       // camera move, template -> frame
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("noise");
    // true when registration is expected to take the fast tracking path rather than the full
    // pipeline.
    QTest::addColumn<bool>("tracked");    // expected to take the fast path
    const cv::Size hd(1920, 1080);
    QTest::newRow("shift and 2 deg") << 0 << frameSize << makeHomography(14, -9, 2.0, 1.0, 0, 0) << 0.9 << 4.0 << true;
    QTest::newRow("scale 1.04, -3 deg") << 0 << frameSize << makeHomography(-20, 11, -3.0, 1.04, 0, 0) << 0.9 << 4.0 << true;
    QTest::newRow("perspective tilt") << 0 << frameSize << makeHomography(6, 4, 0.5, 1.0, 4e-5, -3e-5) << 0.9 << 4.0 << true;
    QTest::newRow("1920x1080 shake") << 0 << hd << makeHomography(12, -7, 1.5, 1.01, 0, 0, hd) << 1.0 << 4.0 << true;
    // Gain 0.6 and noise sigma 8 make this the hardest of the tracked rows.
    QTest::newRow("1920x1080 dim, noisy, tilted") << 0 << hd << makeHomography(-25, 18, -2.5, 0.98, 2e-5, 1e-5, hd) << 0.6 << 8.0 << true;
    QTest::newRow("part moved inside the area") << 1 << frameSize << makeHomography(9, 12, -1.0, 1.0, 0, 0) << 0.9 << 4.0 << true;
    // Beyond what tracking follows: the full pipeline answers.
    QTest::newRow("large move, full pipeline") << 0 << frameSize << makeHomography(190, -120, 8.0, 1.0, 0, 0) << 0.9 << 4.0 << false;
}

void TestRegistration::accuracyAgainstReference()
{
    QFETCH(int, scene);
    QFETCH(cv::Size, size);
    QFETCH(cv::Mat, H);
    QFETCH(double, gain);
    QFETCH(double, noise);
    QFETCH(bool, tracked);
    cv::Mat templ = sc::texturedScene(size, 21);
    const cv::Point home(size.width / 2, size.height / 2);
    // A 360 px floor around the centre, big enough for the part to move within.
    const cv::Rect floor(home.x - 180, home.y - 180, 360, 360);
    // In scene 1 the template holds the part upright at home.
    if (scene == 1) {
        templ(floor).setTo(sc::backgroundLevel);
        sc::drawPart(templ, home, 0);
    }
    cv::Mat seen = templ.clone();
    // The seen scene moves the part by (40, -30) and turns it 12 degrees. Only the floor then
    // differs from the template, and the camera move is what registration must recover.
    if (scene == 1) {
        seen(floor).setTo(sc::backgroundLevel);
        sc::drawPart(seen, cv::Point2d(home) + cv::Point2d(40, -30), 12);
    }
    cv::Mat frame;
    cv::warpPerspective(seen, frame, H, size, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    sc::changeBrightness(frame, gain, 12);
    sc::addNoise(frame, noise, 5);

    // The default area, so the model and the reference work on the same region.
    const cv::Mat area = AlignmentArea::frameMask(size, {});
    RegistrationModel model;
    QVERIFY(model.prepare(templ, area));
    QVERIFY(model.trackedCorners() >= 100);
    cv::Mat registered, found;
    QVERIFY(model.registerFrame(frame, registered, &found));
    // Checks which path the model took for this row.
    QCOMPARE(model.lastTracked(), tracked);
    const cv::Mat reference = referenceHomography(frame, templ, area);
    QVERIFY(!reference.empty());
    const double ours = cornerError(found, H, size);
    const double theirs = cornerError(reference, H, size);
    double between = 0;
    // Largest disagreement at the four frame corners between the model's map and the reference
    // map.
    for (const cv::Point2d p : {cv::Point2d(0, 0), cv::Point2d(size.width - 1, 0), cv::Point2d(0, size.height - 1),
                                cv::Point2d(size.width - 1, size.height - 1)})
        between = std::max(between, cv::norm(mapPoint(found, p) - mapPoint(reference, p)));
    qInfo("corner error %.3f px (reference pipeline %.3f px), %.3f px apart", ours, theirs, between);
    // The model may be at most 0.5 px worse than the reference.
    QVERIFY2(ours <= theirs + 0.5, qPrintable(QString("%1 px against %2 px").arg(ours).arg(theirs)));
    // Where the two maps differ by more than 0.5 px, the model must be the more accurate of the
    // two.
    QVERIFY2(between <= 0.5 || ours <= theirs, qPrintable(QString("%1 px from the reference").arg(between)));

    // The tracked answer is what the full pipeline of the same model gives, within 0.5 px.
    RegistrationModel full;
    // Tracking is switched off here, so this model always runs the full pipeline on the same
    // frame.
    full.setTracking(false);
    QVERIFY(full.prepare(templ, area));
    cv::Mat fullRegistered, fullFound;
    QVERIFY(full.registerFrame(frame, fullRegistered, &fullFound));
    // In rows where tracked is false, both models take the full pipeline, and the 0.5 px margin
    // still has to hold.
    QVERIFY2(cornerError(found, H, size) <= cornerError(fullFound, H, size) + 0.5,
             qPrintable(QString("full pipeline %1 px").arg(cornerError(fullFound, H, size))));
}

void TestRegistration::chanceViewsAreRejected_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("another mould") << 0;
    QTest::newRow("same texture, shuffled blocks") << 1;
    QTest::newRow("blurred beyond use") << 2;
}

void TestRegistration::chanceViewsAreRejected()
{
    QFETCH(int, kind);
    const cv::Mat templ = templateImage();
    RegistrationModel model;
    // The empty mask passed here is handled by prepare itself.
    QVERIFY(model.prepare(templ, cv::Mat()));
    cv::Mat frame;
    switch (kind) {
    case 0:
        // Another seed gives a textured scene of the same kind with no geometric relation to the
        // template.
        frame = sc::texturedScene(frameSize, 4242);
        break;
    case 1: { // 80 x 80 blocks of the template in a fixed random order
        frame = templ.clone();
        cv::RNG rng(77);
        // 1280 / 80 = 16 columns and 720 / 80 = 9 rows give 144 blocks, covering the frame
        // exactly.
        const int bw = 80, cols = frameSize.width / bw, rows = frameSize.height / bw;
        std::vector<int> order(size_t(cols * rows));
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        // Fisher-Yates shuffle. uniform(0, i + 1) returns a value in [0, i], and the fixed seed 77
        // makes the order the same on every run.
        for (size_t i = order.size() - 1; i > 0; --i)
            std::swap(order[i], order[size_t(rng.uniform(0, int(i) + 1))]);
        for (int i = 0; i < cols * rows; ++i) {
            const int j = order[size_t(i)];
            // Block j of the template goes to slot i. Local texture matches everywhere, but no
            // single homography fits the layout.
            templ(cv::Rect((j % cols) * bw, (j / cols) * bw, bw, bw))
                .copyTo(frame(cv::Rect((i % cols) * bw, (i / cols) * bw, bw, bw)));
        }
        break;
    }
    default:
        // A sigma of 25 removes the fine texture that features need.
        cv::GaussianBlur(templ, frame, cv::Size(0, 0), 25);
        break;
    }
    sc::addNoise(frame, 3.0, 6);
    // H starts as the identity, so the check below proves that registerFrame clears it on
    // rejection.
    cv::Mat registered, H = cv::Mat::eye(3, 3, CV_64F);
    const bool warped = model.registerFrame(frame, registered, &H);
    QVERIFY(!warped);
    QVERIFY(!model.lastTracked());
    QVERIFY(H.empty());
    // On rejection the output is the input frame, pixel for pixel.
    QCOMPARE(cv::norm(registered, frame, cv::NORM_INF), 0.0);
}

void TestRegistration::identicalFrameGivesIdentity()
{
    RegistrationModel model;
    QVERIFY(model.prepare(templateImage(), cv::Mat()));
    // A zero-sized template leaves the prepared model as it is.
    const int keypoints = model.templateKeypoints();
    // The reprepare with an empty template must return true and keep the earlier features.
    QVERIFY(model.prepare(cv::Mat(), cv::Mat()));
    QCOMPARE(model.templateKeypoints(), keypoints);
    cv::Mat registered, H;
    QVERIFY(model.registerFrame(templateImage(), registered, &H));
    // Registering the template onto itself must give the identity to within half a pixel at every
    // corner.
    for (const cv::Point2d p : {cv::Point2d(0, 0), cv::Point2d(1279, 0), cv::Point2d(0, 719), cv::Point2d(1279, 719)})
        QVERIFY(cv::norm(mapPoint(H, p) - p) < 0.5);
    // A 4 px inset is enough here because an identity warp barely touches the edges.
    QVERIFY(interiorMeanDiff(registered, templateImage(), 4) < 1.0);
}

void TestRegistration::failuresGiveExactCopy_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("uniform frame, no keypoints") << 0;
    QTest::newRow("unrelated frame") << 1;
    QTest::newRow("frame of another size") << 2;
    QTest::newRow("model not prepared") << 3;
}

void TestRegistration::failuresGiveExactCopy()
{
    QFETCH(int, kind);
    RegistrationModel model;
    // Row 3 deliberately skips prepare.
    if (kind != 3)
        QVERIFY(model.prepare(templateImage(), cv::Mat()));
    cv::Mat frame;
    switch (kind) {
    case 0: frame = cv::Mat(frameSize, CV_8UC1, cv::Scalar(117)); break;
    case 1: frame = sc::texturedScene(frameSize, 999); break;
    // A 640 x 480 frame against the 1280 x 720 template.
    case 2: frame = sc::texturedScene(cv::Size(640, 480), 21); break;
    default: frame = templateImage().clone(); break;
    }
    // registered is prefilled with level 3 at the template size, and H with the identity. The
    // checks then show that both are overwritten, including the resize for the smaller frame.
    cv::Mat registered(frameSize, CV_8UC1, cv::Scalar(3)), H = cv::Mat::eye(3, 3, CV_64F);
    int pairs = 0;
    const bool warped = model.registerFrame(frame, registered, &H, &pairs);
    QVERIFY(!warped);
    if (kind == 1) // chance matches exist, but too few of them agree on one homography
        QVERIFY(pairs >= RegistrationModel::minimumInliers(0));
    QVERIFY(H.empty());
    QCOMPARE(registered.size(), frame.size());
    QCOMPARE(cv::norm(registered, frame, cv::NORM_INF), 0.0);
}

void TestRegistration::switchOffAndColourPassThrough_data()
{
    QTest::addColumn<int>("angleCorrection");
    QTest::addColumn<bool>("colour");
    QTest::newRow("switch off") << 0 << false;
    QTest::newRow("colour camera, switch on") << 1 << true;
}

void TestRegistration::switchOffAndColourPassThrough()
{
    QFETCH(int, angleCorrection);
    QFETCH(bool, colour);
    SysParam p = initialSysParam();
    p.angleCorrection = angleCorrection;
    // -1 switches positioning off, as the rows of oneWarpAgreesWithStages show with found tied to
    // motionCorrection == 0.
    p.motionCorrection = -1;
    p.colorCamera[0] = colour ? 1 : 0;
    const AlignmentSettings s = AlignmentSettings::fromParams(p, 0);
    FrameAligner aligner;
    aligner.prepare(s, templateImage(), {}, {});
    // In both rows registration is left unprepared: by the switch in one and by the colour camera
    // in the other.
    QVERIFY(!aligner.registration().prepared());
    cv::Mat raw;
    // No border mode is given, so the default constant border fills the uncovered pixels with
    // zeros.
    cv::warpPerspective(templateImage(), raw, makeHomography(10, 5, 1, 1, 0, 0), frameSize);
    if (colour)
        cv::cvtColor(raw, raw, cv::COLOR_GRAY2BGRA);
    cv::Mat registered, corrected;
    aligner.align(s, raw, registered, corrected);
    QVERIFY(!aligner.lastRegistered());
    QCOMPARE(registered.type(), raw.type());
    // With both stages inactive, the registered and corrected outputs are exact copies of the
    // input.
    QCOMPARE(cv::norm(registered, raw, cv::NORM_INF), 0.0);
    QCOMPARE(cv::norm(corrected, raw, cv::NORM_INF), 0.0);
}

void TestRegistration::wholeSequenceLinesUpShiftedPart()
{
    const cv::Point home = sceneHome;
    const cv::Mat templ = mouldScene(home, 0);
    const cv::Mat raw = movedMouldCapture();

    AlignmentSettings s;
    // 0 switches positioning on. angle 30 sets the rotation range it searches.
    s.motionCorrection = 0;
    s.angle = 30;
    s.offset = 60;
    s.angleCorrection = true;
    FrameAligner aligner;
    // The part area goes to positioning and the mould strips go to registration.
    aligner.prepare(s, templ, partArea(), mouldAreas());
    QVERIFY(aligner.registration().wellPrepared());
    QVERIFY(aligner.positioning().trained());

    cv::Mat registered, corrected;
    aligner.align(s, raw, registered, corrected);
    QVERIFY(aligner.lastRegistered());
    const PositioningResult &r = aligner.lastPosition();
    QVERIFY(r.found);
    // The part was moved by (28, -19), and the result is expected near (-28, +19) with an angle
    // near +7.5, each within 1 px or 0.3 degrees.
    QVERIFY2(std::abs(r.dx + 28) <= 1 && std::abs(r.dy - 19) <= 1,
             qPrintable(QString("dx %1 dy %2").arg(r.dx).arg(r.dy)));
    QVERIFY2(std::abs(r.angle - 7.5) <= 0.3, qPrintable(QString("angle %1").arg(r.angle)));

    // The mould lines up after registration, the part after correction.
    const cv::Rect mouldRoi(60, 60, 320, 600), partRoi(home.x - 120, home.y - 110, 240, 220);
    // The camera move alone makes over 10000 mould pixels differ before registration.
    QVERIFY(differing(raw, templ, mouldRoi) > 10000);
    QVERIFY2(differing(registered, templ, mouldRoi) < 600,
             qPrintable(QString::number(differing(registered, templ, mouldRoi))));
    // The part is still out of place after registration and lines up only after correction.
    QVERIFY(differing(registered, templ, partRoi) > 2000);
    QVERIFY2(differing(corrected, templ, partRoi) < 200,
             qPrintable(QString::number(differing(corrected, templ, partRoi))));
}

void TestRegistration::oneWarpAgreesWithStages_data()
{
    // Registration on/off, positioning (motionCorrection), rotation range, the capture's
    // mould (21: the template's; another: an unrelated view that registration rejects), and
    // whether the one-warp form must give the stage-by-stage pixels exactly (registration not
    // acting: the same positioning correction or copy; where it acts, the one warp computes
    // its positions in single precision).
    QTest::addColumn<bool>("registration");
    QTest::addColumn<int>("motionCorrection");
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("seed");
    QTest::addColumn<bool>("exact");
    QTest::newRow("both stages, turn") << true << 0 << 30 << 21 << false;
    QTest::newRow("both stages, shift only") << true << 0 << 0 << 21 << false;
    QTest::newRow("registration only") << true << -1 << 30 << 21 << false;
    QTest::newRow("positioning only, turn") << false << 0 << 30 << 21 << true;
    QTest::newRow("positioning only, shift") << false << 0 << 0 << 21 << true;
    QTest::newRow("neither") << false << -1 << 30 << 21 << true;
    QTest::newRow("registration rejects the view, positioning turns") << true << 0 << 30 << 5 << true;
}

void TestRegistration::oneWarpAgreesWithStages()
{
    QFETCH(bool, registration);
    QFETCH(int, motionCorrection);
    QFETCH(int, angle);
    QFETCH(int, seed);
    QFETCH(bool, exact);
    const cv::Mat templ = mouldScene(sceneHome, 0);
    const cv::Mat raw = movedMouldCapture(seed);
    // A separate copy shows that neither align call alters the raw capture.
    const cv::Mat untouched = raw.clone();
    AlignmentSettings s;
    s.motionCorrection = motionCorrection;
    s.angle = angle;
    s.offset = 60;
    s.angleCorrection = registration;
    // Two aligners, prepared identically. stages yields both intermediate outputs, and once goes
    // straight from raw to corrected.
    FrameAligner stages, once;
    stages.prepare(s, templ, partArea(), mouldAreas());
    once.prepare(s, templ, partArea(), mouldAreas());
    cv::Mat registered, expected, corrected;
    stages.align(s, raw, registered, expected);
    once.align(s, raw, corrected);

    // The same decisions.
    QCOMPARE(once.lastRegistered(), stages.lastRegistered());
    // Registration acts only when it is on and the capture shows the template's own mould.
    QCOMPARE(once.lastRegistered(), registration && seed == 21);
    const PositioningResult &a = once.lastPosition(), &b = stages.lastPosition();
    QCOMPARE(a.found, b.found);
    // Positioning finds the part exactly when motionCorrection is 0.
    QCOMPARE(a.found, motionCorrection == 0);
    // The two forms may differ by 1 px in position and 0.2 degrees in angle.
    QVERIFY2(std::abs(a.dx - b.dx) <= 1 && std::abs(a.dy - b.dy) <= 1 && std::abs(a.angle - b.angle) <= 0.2,
             qPrintable(QString("one warp %1,%2 %3 deg, stages %4,%5 %6 deg")
                            .arg(a.dx).arg(a.dy).arg(a.angle).arg(b.dx).arg(b.dy).arg(b.angle)));

    QCOMPARE(corrected.size(), raw.size());
    QCOMPARE(corrected.type(), raw.type());
    QCOMPARE(cv::norm(raw, untouched, cv::NORM_INF), 0.0);
    if (exact) {
        // Exact rows must match to the last pixel.
        QCOMPARE(cv::norm(corrected, expected, cv::NORM_INF), 0.0);
        return;
    }
    // One interpolation instead of two: about a grey level on average (next to none for a
    // whole-pixel shift or registration alone), and the part lines up as after two warps when
    // it is turned back.
    const double mean = interiorMeanDiff(corrected, expected, 80);
    // Only a turn found by positioning makes the stages interpolate twice, and that case gets the
    // looser 1.5 limit instead of 0.05.
    const bool turnedBack = a.found && angle != 0; // the stages interpolate twice
    QVERIFY2(mean < (turnedBack ? 1.5 : 0.05), qPrintable(QString::number(mean)));
    const cv::Rect partRoi(sceneHome.x - 120, sceneHome.y - 110, 240, 220);
    if (turnedBack)
        QVERIFY2(differing(corrected, templ, partRoi) < 200,
                 qPrintable(QString::number(differing(corrected, templ, partRoi))));
}

// Builds main() without creating a Qt application object. The tests here need no event loop.
QTEST_APPLESS_MAIN(TestRegistration)
#include "tst_registration.moc"
