// The alignment stage plugged into the detection engine: per capture raw -> registered ->
// corrected -> run, with a defect region over the part.
#include "engine/alignment/enginealignment.h"
#include "engine/clustomrect.h"
#include "engine/detectionengine.h"
#include "engine/detectionset.h"
#include "engine/templatelibrary.h"
#include "params/sysparam.h"
#include "syntheticscene.h"

#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgproc.hpp>

using namespace alignment;
namespace sc = syntheticscene;

namespace {

constexpr int W = 800, H = 600;
const cv::Point home(400, 300);

// Starts from a textured scene and clears a 400 x 360 block around home, from (200, 120) to (600,
// 480), to the background level before drawing the part at `part` and `angle`, so both ROIs the
// tests add lie on the flat block plus the part.
cv::Mat mould(cv::Point2d part, double angle)
{
    cv::Mat img = sc::texturedScene(cv::Size(W, H), 33);
    img(cv::Rect(home.x - 200, home.y - 180, 400, 360)).setTo(sc::backgroundLevel);
    sc::drawPart(img, part, angle);
    return img;
}

// Members are built in declaration order, not initializer order: dir exists before pictures reads
// dir.path(), and engine and alignment get pointers to p, set and pictures, which are already
// built. Because both hold &p, later edits to rig.p reach them without a rebuild.
struct Rig {
    explicit Rig(const SysParam &params)
        : p(params), set(0), pictures(0, W, H, false, 5, dir.path()), engine(&set, &pictures, &p),
          alignment(&set, &pictures, &p)
    {
        pictures.load(1);
        engine.setAlignment(&alignment);
    }
    // Adds a rectangular ROI to step 0 and returns its index. ClustomRect corners are inclusive,
    // so Rect(250, 150, 300, 300) becomes (250, 150)-(549, 449). The index is roiCount - 1, which
    // relies on addShape appending.
    int add(const cv::Rect &r, int function)
    {
        auto *shape = new ClustomRect;
        shape->setCoords(r.x, r.y, r.x + r.width - 1, r.y + r.height - 1);
        set.addShape(0, shape, p, false);
        const int k = set.roiCount[0] - 1;
        set.function[0][k] = function;
        DetectionSet::applyDefaults(function, true, p, set.paramA[0][k], set.paramB[0][k], set.paramC[0][k]);
        return k;
    }
    QTemporaryDir dir;
    SysParam p;
    DetectionSet set;
    TemplateLibrary pictures;
    DetectionEngine engine;
    EngineAlignment alignment;
};

// Mono camera 0 with detection and defect checks on and both alignment stages off
// (motionCorrection -1, angleCorrection 0); each test switches on what it needs.
SysParam baseParams()
{
    SysParam p = initialSysParam();
    p.detectEnable[0] = 1;
    p.cameraEnable[0] = 1;
    p.colorCamera[0] = 0;
    p.defectEnable = 1;
    p.showAllParams = 0;
    p.showNgImage = 0;
    p.matchTemplateBrightness = 0;
    p.filterSize = 3;
    p.alarmArea = 100;
    p.amplify = 3;
    p.motionCorrection = -1;
    p.angleCorrection = 0;
    p.angle = 0;
    p.offset = 80;
    return p;
}

} // namespace

class TestEngineAlignment : public QObject
{
    Q_OBJECT

private slots:
    void captureSequence_data();
    void captureSequence();
    void colourCameraPassesThrough();
    void switchedOffAfterTrainingPassesThrough();
};

// Scene 0 moves the part by (-24, 17) and turns it -9.5 degrees, so positioning needs
// motionCorrection 0 with a 30 degree range. Scene 1 turns and shifts the whole frame, which
// registration (angleCorrection 1) undoes. Rows with the matching stage off expect the defect ROI
// to fail.
void TestEngineAlignment::captureSequence_data()
{
    QTest::addColumn<int>("motionCorrection");
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("angleCorrection");
    QTest::addColumn<int>("scene");   // 0 part moved and turned, 1 camera moved
    QTest::addColumn<bool>("aligned");
    QTest::addColumn<bool>("defectOk");
    QTest::newRow("positioning with rotation") << 0 << 30 << 0 << 0 << true << true;
    QTest::newRow("positioning off: frame untouched, defect fires") << -1 << 30 << 0 << 0 << false << false;
    QTest::newRow("registration of a moved camera") << -1 << 0 << 1 << 1 << true << true;
    QTest::newRow("both off: frame untouched, defect fires") << -1 << 0 << 0 << 1 << false << false;
}

void TestEngineAlignment::captureSequence()
{
    QFETCH(int, motionCorrection);
    QFETCH(int, angle);
    QFETCH(int, angleCorrection);
    QFETCH(int, scene);
    QFETCH(bool, aligned);
    QFETCH(bool, defectOk);
    SysParam p = baseParams();
    p.motionCorrection = motionCorrection;
    p.angle = angle;
    p.angleCorrection = angleCorrection;
    Rig rig(p);
    const cv::Mat templ = mould(home, 0);
    QVERIFY(rig.pictures.resample(0, templ));
    rig.add(cv::Rect(home.x - 150, home.y - 150, 300, 300), DetectionSet::FnPosition);
    const int defect = rig.add(cv::Rect(home.x - 110, home.y - 100, 220, 200), DetectionSet::FnDefect);
    rig.engine.prepareStep(0);
    // prepareStep trains positioning only when motionCorrection is 0 and prepares registration
    // only when angleCorrection is 1.
    QCOMPARE(rig.alignment.aligner(0).positioning().trained(), motionCorrection == 0);
    QCOMPARE(rig.alignment.aligner(0).registration().prepared(), angleCorrection == 1);

    // The template itself is OK.
    rig.engine.processCapture(0, templ.clone());
    QCOMPARE(int(rig.engine.results().roiOK[0][defect]), 1);

    cv::Mat raw;
    if (scene == 0) {
        raw = mould(cv::Point2d(home) + cv::Point2d(-24, 17), -9.5);
    } else {
        // The camera move is a 1.2 degree turn about the frame centre plus a (9, -6) shift;
        // BORDER_REPLICATE keeps dark edges out of the frame.
        cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(W / 2.f, H / 2.f), 1.2, 1.0);
        m.at<double>(0, 2) += 9;
        m.at<double>(1, 2) -= 6;
        cv::warpAffine(templ, raw, m, templ.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    }
    sc::addNoise(raw, 2.0, 4);
    const cv::Mat untouched = raw.clone();
    // processCapture returns the frame the step actually ran on: a separate corrected buffer when
    // a stage aligned it, otherwise raw itself.
    const cv::Mat &used = rig.engine.processCapture(0, raw);
    QCOMPARE(cv::norm(raw, untouched, cv::NORM_INF), 0.0); // the raw frame is never written
    if (aligned) {
        QVERIFY(used.data != raw.data);
        QVERIFY(cv::norm(used, raw, cv::NORM_L1) > 0);
    } else {
        QCOMPARE(cv::norm(used, raw, cv::NORM_INF), 0.0);
    }
    if (scene == 0 && aligned) {
        const PositioningResult &r = rig.alignment.aligner(0).lastPosition();
        QVERIFY(r.found);
        // The result is the correction, the inverse of the move: a part moved by (-24, 17) gives
        // dx about 24 and dy about -17, and the turn of -9.5 degrees is reported as is.
        QVERIFY(std::abs(r.dx - 24) <= 1 && std::abs(r.dy + 17) <= 1);
        QVERIFY(std::abs(r.angle + 9.5) <= 0.3);
    }
    QCOMPARE(int(rig.engine.results().roiOK[0][defect]), defectOk ? 1 : 0);
    QCOMPARE(int(rig.engine.results().stepOK), defectOk ? 1 : 0);
}

// A colour camera switches alignment off even with both stages on: nothing is trained, align
// returns false and leaves corrected empty.
void TestEngineAlignment::colourCameraPassesThrough()
{
    SysParam p = baseParams();
    p.motionCorrection = 0;
    p.angle = 30;
    p.angleCorrection = 1;
    QTemporaryDir dir;
    DetectionSet set(0);
    TemplateLibrary pictures(0, W, H, true, 5, dir.path());
    pictures.load(1);
    cv::Mat bgra;
    cv::cvtColor(mould(home, 0), bgra, cv::COLOR_GRAY2BGRA);
    QVERIFY(pictures.resample(0, bgra));
    EngineAlignment alignment(&set, &pictures, &p);
    QVERIFY(alignment.settings().colourCamera);
    alignment.prepare(0);
    QVERIFY(!alignment.aligner(0).positioning().trained());
    QVERIFY(!alignment.aligner(0).registration().prepared());
    cv::Mat raw;
    cv::cvtColor(mould(cv::Point2d(home) + cv::Point2d(10, 10), 5), raw, cv::COLOR_GRAY2BGRA);
    cv::Mat corrected;
    QVERIFY(!alignment.align(0, raw, corrected)); // the engine runs on the raw frame
    QVERIFY(corrected.empty());
}

void TestEngineAlignment::switchedOffAfterTrainingPassesThrough()
{
    // Trained with both stages on; the operator then switches them off in the settings. The
    // next capture runs on the raw frame without retraining.
    SysParam p = baseParams();
    p.motionCorrection = 0;
    p.angle = 30;
    p.angleCorrection = 1;
    Rig rig(p);
    QVERIFY(rig.pictures.resample(0, mould(home, 0)));
    rig.add(cv::Rect(home.x - 150, home.y - 150, 300, 300), DetectionSet::FnPosition);
    rig.engine.prepareStep(0);
    QVERIFY(rig.alignment.aligner(0).positioning().trained());
    QVERIFY(rig.alignment.aligner(0).registration().prepared());
    const cv::Mat raw = mould(cv::Point2d(home) + cv::Point2d(15, 9), 4);
    cv::Mat corrected;
    QVERIFY(rig.alignment.align(0, raw, corrected));
    // The switches are read at align time through the shared SysParam, so turning them off stops
    // alignment while both models stay trained.
    rig.p.motionCorrection = -1;
    rig.p.angleCorrection = 0;
    cv::Mat untouched;
    QVERIFY(!rig.alignment.align(0, raw, untouched));
    QVERIFY(untouched.empty());
    const cv::Mat &used = rig.engine.processCapture(0, raw);
    // Equal data pointers show that the engine ran on raw itself, not on a copy.
    QCOMPARE(used.data, raw.data);
}

QTEST_APPLESS_MAIN(TestEngineAlignment)
#include "tst_enginealignment.moc"
