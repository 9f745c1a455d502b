// The detection run on synthetic mould scenes: defect detection against clean templates,
// spot, area, count, similarity and temperature regions, ignore areas, the inverted rule,
// colour frames, brightness matching, error codes, records, the preview and the alignment hook.

#include "enginetestscene.h"

#include "engine/circle.h"
#include "engine/framealignment.h"

#include <QtTest>

#include <opencv2/core/utility.hpp>

#include <mutex>
#include <set>
#include <thread>

using namespace scene;

namespace {

// A rig whose step 0 has three clean templates of the cavity.
void addCleanTemplates(Rig &rig, int step = 0)
{
    QVERIFY(rig.pictures.resample(step, cavity(1)));
    QCOMPARE(rig.pictures.addTemplate(step, cavity(2)), 1);
    QCOMPARE(rig.pictures.addTemplate(step, cavity(3)), 2);
}

class ShiftAlignment : public FrameAlignment {
public:
    void prepare(int step) override { prepared.append(step); }
    bool align(int, const cv::Mat &raw, cv::Mat &corrected) override
    {
        if (!active)
            return false;
        corrected = cv::Mat::zeros(raw.size(), raw.type());
        raw(cv::Rect(dx, 0, raw.cols - dx, raw.rows)).copyTo(corrected(cv::Rect(0, 0, raw.cols - dx, raw.rows)));
        return true;
    }
    QVector<int> prepared;
    bool active = true;
    int dx = 20;
};

// The threads an OpenCV parallel loop of busy items runs on.
std::set<std::thread::id> loopThreads()
{
    std::mutex lock;
    std::set<std::thread::id> ids;
    cv::parallel_for_(cv::Range(0, 32), [&](const cv::Range &range) {
        volatile double sink = 0;
        for (int i = range.start; i < range.end; ++i)
            for (int k = 0; k < 400000; ++k)
                sink = sink + k;
        std::lock_guard<std::mutex> hold(lock);
        ids.insert(std::this_thread::get_id());
    }, 32);
    return ids;
}

// An alignment stage that notes the threads its OpenCV loop ran on.
class ThreadProbeAlignment : public FrameAlignment {
public:
    void prepare(int) override {}
    bool align(int, const cv::Mat &, cv::Mat &) override
    {
        threads = loopThreads();
        return false;
    }
    std::set<std::thread::id> threads;
};

} // namespace

class TestDetectionEngine : public QObject {
    Q_OBJECT
private slots:
    void partLeftInCavity();
    void cleanFrameIsOk();
    void ignoreAreaAndIgnoredPointsHideDefect();
    void ignoreShapeCornersKeepWhatIsIgnored_data();
    void ignoreShapeCornersKeepWhatIsIgnored();
    void alarmAreaRules_data();
    void alarmAreaRules();
    void missingInsertBySpot();
    void spotBytesAreOrdered();
    void blackWhiteAreaAndCount();
    void similarityRegion_data();
    void similarityRegion();
    void temperatureRegions_data();
    void temperatureRegions();
    void colourFrames_data();
    void colourFrames();
    void brightnessMatching();
    void errorCodes();
    void nothingToJudge();
    void previewOfEditedRegion();
    void alignmentHook();
    void captureKeepsOpenCvOnItsThread();
    void runAllocatesNoFrame();
};

void TestDetectionEngine::partLeftInCavity()
{
    Rig rig;
    addCleanTemplates(rig);
    const int k = rig.add(0, cv::Rect(250, 150, 200, 150), DetectionSet::FnDefect, 3, 25, 100);
    rig.engine->create();
    rig.engine->setCycleStart(QDateTime::currentDateTime());
    rig.engine->run(0, withPart(cavity(7)));
    const auto &res = rig.engine->results();
    QCOMPARE(int(res.stepOK), 0);
    QCOMPARE(int(res.okNonTemperature), 0);
    QCOMPARE(int(res.roiOK[0][k]), 0);
    // The 40 x 40 block; its contour encloses 39 x 39.
    QVERIFY2(qAbs(res.roiValue[0][k] - 39 * 39) < 60, qPrintable(QString::number(res.roiValue[0][k])));
    QCOMPARE(res.blobBoxes[0][k].count, 1);
    const auto &box = res.blobBoxes[0][k].boxes[0];
    QVERIFY(qAbs(box.left - 300) <= 1 && qAbs(box.top - 200) <= 1);
    QVERIFY(qAbs(box.right - 340) <= 1 && qAbs(box.bottom - 240) <= 1);
    QCOMPARE(res.resultImage.at<uchar>(220, 320), uchar(255));
    QCOMPARE(cv::countNonZero(res.resultImage(cv::Rect(0, 0, 250, 480))), 0);
    // One record with the defect entry {function, value, B, alarm area, A}.
    QCOMPARE(rig.recorder.records.size(), 1);
    const DetectionRecord &r = rig.recorder.records[0];
    QCOMPARE(r.stepOK, 0);
    QCOMPARE(r.roiOK, QVector<int>{0});
    QCOMPARE(r.entries[0], (QVector<int>{0, res.roiValue[0][k], 25, 100, 3}));
    QVERIFY(r.cycleStart.isValid());
}

void TestDetectionEngine::cleanFrameIsOk()
{
    Rig rig;
    addCleanTemplates(rig);
    rig.add(0, cv::Rect(50, 50, 540, 380), DetectionSet::FnDefect, 3, 25, 100);
    rig.engine->create();
    // The second run of the same engine starts from a clean result image.
    rig.engine->run(0, withPart(cavity(8)));
    rig.engine->run(0, cavity(9));
    const auto &res = rig.engine->results();
    QCOMPARE(int(res.stepOK), 1);
    QCOMPARE(res.roiValue[0][0], 0);
    QCOMPARE(res.blobBoxes[0][0].count, 0);
    QCOMPARE(cv::countNonZero(res.resultImage), 0);
}

void TestDetectionEngine::ignoreAreaAndIgnoredPointsHideDefect()
{
    for (bool byPoints : {false, true}) {
        Rig rig;
        addCleanTemplates(rig);
        rig.add(0, cv::Rect(250, 150, 200, 150), DetectionSet::FnDefect, 3, 25, 100);
        if (byPoints)
            rig.pictures.editIgnoreImage(0)(cv::Rect(290, 190, 60, 60)).setTo(1);
        else
            rig.add(0, cv::Rect(290, 190, 60, 60), DetectionSet::FnIgnore, 0, 0, 0);
        rig.engine->create();
        QCOMPARE(rig.engine->permissionMap(0).at<uchar>(200, 300), uchar(0));
        QCOMPARE(rig.engine->permissionMap(0).at<uchar>(100, 100), uchar(255));
        rig.engine->run(0, withPart(cavity(7)));
        QCOMPARE(int(rig.engine->results().stepOK), 1);
        QCOMPARE(rig.engine->results().roiValue[0][0], 0);
    }
}

void TestDetectionEngine::ignoreShapeCornersKeepWhatIsIgnored_data()
{
    QTest::addColumn<QString>("cover");  // what ignores the blob
    QTest::addColumn<QString>("shape");  // the ignore shape whose bounding square holds the blob
    QTest::addColumn<int>("stepOK");
    for (const char *shape : {"circle", "polygon"}) {
        QTest::addRow("rectangular ignore area, %s after it", shape) << "area" << shape << 1;
        QTest::addRow("ignored points, %s", shape) << "points" << shape << 1;
        QTest::addRow("nothing ignores the blob, %s", shape) << "none" << shape << 0;
    }
}

// A blob under the corner of a circle's or a triangle's bounding square, outside the shape
// itself: the shape must not un-ignore what a rectangular ignore area or the ignore image
// ignores there, and must not ignore the rest of its square.
void TestDetectionEngine::ignoreShapeCornersKeepWhatIsIgnored()
{
    QFETCH(QString, cover);
    QFETCH(QString, shape);
    QFETCH(int, stepOK);
    Rig rig;
    addCleanTemplates(rig);
    rig.add(0, cv::Rect(250, 150, 300, 200), DetectionSet::FnDefect, 3, 25, 100);
    const cv::Rect blob(300, 200, 16, 16);
    if (cover == "area")
        rig.add(0, cv::Rect(280, 180, 80, 80), DetectionSet::FnIgnore, 0, 0, 0);
    else if (cover == "points")
        rig.pictures.editIgnoreImage(0)(blob).setTo(1);
    // Both shapes span (300, 200)-(500, 400); the blob's far corner lies outside each of them.
    if (shape == "circle") {
        auto *circle = new Circle;
        circle->setCircle(400, 300, 100, 0);
        QCOMPARE(rig.set.addShape(0, circle, rig.p, false), DetectionSet::Added);
    } else {
        QCOMPARE(rig.set.addPolygon(0, {QPoint(500, 200), QPoint(500, 400), QPoint(300, 400)}, rig.p, false),
                 DetectionSet::Added);
    }
    const int k = rig.set.roiCount[0] - 1;
    QCOMPARE(rig.set.roi(0, k)->x(), 300);
    QCOMPARE(rig.set.roi(0, k)->y(), 200);
    rig.set.function[0][k] = DetectionSet::FnIgnore;
    rig.engine->create();

    const cv::Mat &map = rig.engine->permissionMap(0);
    QCOMPARE(map.at<uchar>(blob.y + 2, blob.x + 2), uchar(cover == "none" ? 255 : 0));
    QCOMPARE(map.at<uchar>(350, 450), uchar(0));    // inside the shape
    QCOMPARE(map.at<uchar>(205, 480), uchar(255));  // its square's corner, nothing ignored there

    cv::Mat frame = cavity(7);
    frame(blob).setTo(230);
    rig.engine->run(0, frame);
    QCOMPARE(int(rig.engine->results().stepOK), stepOK);
    QCOMPARE(rig.engine->results().roiValue[0][0] > 0, stepOK == 0);
}

void TestDetectionEngine::alarmAreaRules_data()
{
    QTest::addColumn<bool>("ngImage");
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<int>("alarmDelta");  // alarm area = measured area + delta
    QTest::addColumn<int>("ok");
    QTest::newRow("normal, above") << false << false << -1 << 0;
    QTest::newRow("normal, equal") << false << false << 0 << 1;
    QTest::newRow("inverted, below") << true << false << 1 << 0;
    QTest::newRow("inverted, equal") << true << false << 0 << 1;
    QTest::newRow("inverted, above") << true << false << -1 << 1;
    QTest::newRow("region's own C, equal") << false << true << 0 << 1;
    QTest::newRow("region's own C, above") << false << true << -1 << 0;
}

void TestDetectionEngine::alarmAreaRules()
{
    QFETCH(bool, ngImage);
    QFETCH(bool, showAll);
    QFETCH(int, alarmDelta);
    QFETCH(int, ok);
    Rig rig;
    addCleanTemplates(rig);
    rig.add(0, cv::Rect(250, 150, 200, 150), DetectionSet::FnDefect, 3, 25, 100000);
    rig.engine->create();
    const cv::Mat frame = withPart(cavity(7));
    rig.engine->run(0, frame);
    const int area = rig.engine->results().roiValue[0][0];
    QVERIFY(area > 1000);
    rig.p.showNgImage = ngImage;
    rig.p.showAllParams = showAll;
    if (showAll) {
        rig.set.paramC[0][0] = area + alarmDelta;
        rig.set.paramA[0][0] = rig.p.filterSize;
        rig.p.alarmArea = 0;
    } else {
        rig.p.alarmArea = area + alarmDelta;
    }
    rig.engine->run(0, frame);
    QCOMPARE(rig.engine->results().roiValue[0][0], area);
    QCOMPARE(int(rig.engine->results().roiOK[0][0]), ok);
    QCOMPARE(int(rig.engine->results().stepOK), ok);
}

void TestDetectionEngine::missingInsertBySpot()
{
    // A bright round insert must be present with an area between B and C.
    Rig rig;
    cv::Mat withInsert = cavity(1);
    cv::circle(withInsert, cv::Point(450, 300), 20, cv::Scalar(240), cv::FILLED);
    rig.pictures.resample(0, withInsert);
    const int a = 200 | (255 << 8);
    rig.add(0, cv::Rect(400, 250, 100, 100), DetectionSet::FnSpot, a, 900, 1500);
    rig.engine->create();
    rig.engine->run(0, withInsert);
    QCOMPARE(int(rig.engine->results().stepOK), 1);
    const int area = rig.engine->results().roiValue[0][0];
    QVERIFY(area > 1000 && area < 1300);
    rig.engine->run(0, cavity(5));  // insert missing
    QCOMPARE(rig.engine->results().roiValue[0][0], 0);
    QCOMPARE(int(rig.engine->results().stepOK), 0);
    QCOMPARE(rig.recorder.records.last().entries[0], (QVector<int>{1, 0, 900, 1500, 200, 255}));
}

void TestDetectionEngine::spotBytesAreOrdered()
{
    // Low byte 50, high byte 10: the grey range 10..50 (the cavity's pocket at 60 is outside,
    // a stain of 30 is inside).
    Rig rig;
    rig.p.minSpot = 1;
    rig.add(0, cv::Rect(380, 230, 140, 140), DetectionSet::FnSpot, 50 | (10 << 8), 0, 100000);
    rig.engine->create();
    cv::Mat frame = cavity(4, 0);
    cv::rectangle(frame, cv::Rect(430, 280, 20, 20), cv::Scalar(30), cv::FILLED);
    rig.engine->run(0, frame);
    QCOMPARE(rig.engine->results().roiValue[0][0], 19 * 19);
}

void TestDetectionEngine::blackWhiteAreaAndCount()
{
    Rig rig;
    rig.p.minSpot = 1;
    const int black = rig.add(0, cv::Rect(390, 240, 120, 120), DetectionSet::FnBlackArea, 0, 70, 5000);
    const int white = rig.add(0, cv::Rect(20, 300, 300, 170), DetectionSet::FnWhiteArea, 0, 200, 100);
    const int count = rig.add(0, cv::Rect(20, 300, 300, 170), DetectionSet::FnWhiteCount, 0, 200, 50);
    rig.engine->create();
    cv::Mat frame = cavity(4, 0);
    for (int i = 0; i < 150; ++i)
        frame(cv::Rect(25 + (i % 15) * 19, 305 + (i / 15) * 16, 5, 5)).setTo(250);
    rig.engine->run(0, frame);
    const auto &res = rig.engine->results();
    // Pocket of radius 50: area near pi x 50^2, under the alarm area.
    QVERIFY(qAbs(res.roiValue[0][black] - 7700) < 300);
    QCOMPARE(int(res.roiOK[0][black]), 0);  // 7700 > 5000
    QCOMPARE(res.roiValue[0][white], 150 * 16);
    QCOMPARE(int(res.roiOK[0][white]), 0);
    QCOMPARE(res.roiValue[0][count], 99);  // only 99 boxes are stored
    QCOMPARE(res.blobBoxes[0][count].count, 99);
    QCOMPARE(int(res.roiOK[0][count]), 0);
    QCOMPARE(rig.recorder.records.last().entries[black], QVector<int>{});
    // White count with A = 0: 1 x 1 kernels; a 7 x 7 filter removes the 5 x 5 dots.
    rig.set.paramA[0][count] = 7;
    rig.engine->run(0, frame);
    QCOMPARE(res.roiValue[0][count], 0);
    QCOMPARE(int(res.roiOK[0][count]), 1);
    // Black area with B = 0: only grey 0 counts.
    rig.set.paramB[0][black] = 0;
    rig.engine->run(0, frame);
    QCOMPARE(res.roiValue[0][black], 0);
}

void TestDetectionEngine::similarityRegion_data()
{
    QTest::addColumn<QString>("frameKind");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("ok");
    QTest::newRow("identical") << "same" << 100 << 1;
    QTest::newRow("negative") << "negative" << 0 << 0;
    QTest::newRow("flat") << "flat" << 0 << 0;
}

void TestDetectionEngine::similarityRegion()
{
    QFETCH(QString, frameKind);
    QFETCH(int, value);
    QFETCH(int, ok);
    Rig rig;
    const cv::Mat t = cavity(1);
    rig.pictures.resample(0, t);
    rig.add(0, cv::Rect(80, 80, 200, 120), DetectionSet::FnSimilarity, 0, 80, 0);
    rig.engine->create();
    cv::Mat frame = frameKind == "same" ? t : frameKind == "negative" ? cv::Mat(255 - t)
                                                                       : cv::Mat(t.size(), CV_8UC1, cv::Scalar(90));
    rig.engine->run(0, frame);
    QCOMPARE(rig.engine->results().roiValue[0][0], value);
    QCOMPARE(int(rig.engine->results().roiOK[0][0]), ok);
    QCOMPARE(rig.recorder.records.last().entries[0], QVector<int>{});
}

void TestDetectionEngine::temperatureRegions_data()
{
    QTest::addColumn<double>("temperature");
    QTest::addColumn<bool>("noStop");
    QTest::addColumn<int>("roiOk");
    QTest::addColumn<int>("stepOk");
    QTest::newRow("inside ordered limits") << 100.7 << false << 1 << 1;
    QTest::newRow("above") << 130.0 << false << 0 << 0;
    QTest::newRow("below, alarm keeps the step") << 70.0 << true << 0 << 1;
    QTest::newRow("on the limit") << 80.0 << false << 1 << 1;
}

void TestDetectionEngine::temperatureRegions()
{
    QFETCH(double, temperature);
    QFETCH(bool, noStop);
    QFETCH(int, roiOk);
    QFETCH(int, stepOk);
    Rig rig;
    ThermalStub camera;
    camera.temperatures.insert(1 * 100 + 1, temperature);
    rig.engine->setTemperatureQuery(camera.query());
    rig.p.tempAlarmNoStop = noStop;
    // Limits 120 (B low) and 80 (C low); emissivity 95 with compensation -3 in A.
    rig.add(1, cv::Rect(10, 10, 50, 50), DetectionSet::FnWhiteArea, 0, 255, 100000);
    const int k = rig.add(1, cv::Rect(100, 100, 50, 50), DetectionSet::FnTemperature,
                          int((uint32_t(uint16_t(-3)) << 16) | 95), (2 << 16) | 120, (20 << 16) | 80);
    rig.engine->create();
    rig.engine->run(1, cavity(1));
    const auto &res = rig.engine->results();
    QCOMPARE(res.roiValue[1][k], int(temperature));
    QCOMPARE(int(res.roiOK[1][k]), roiOk);
    QCOMPARE(int(res.okTemperature), roiOk);
    QCOMPARE(int(res.okNonTemperature), 1);
    QCOMPARE(int(res.stepOK), stepOk);
    QCOMPARE(res.stepTemperatures, QVector<int>{int(temperature)});
    QCOMPARE(camera.queries.size(), 1);
    QCOMPARE(camera.queries[0], qMakePair(1, 1));
    QCOMPARE(rig.recorder.records.last().entries[k], (QVector<int>{9, int(temperature), 120, 80, 95}));
    // Without a camera answer the value is 0 and judged like any other.
    rig.engine->setTemperatureQuery(nullptr);
    rig.engine->run(1, cavity(1));
    QCOMPARE(res.roiValue[1][k], 0);
    QCOMPARE(int(res.roiOK[1][k]), 0);
}

void TestDetectionEngine::colourFrames_data()
{
    QTest::addColumn<int>("greyChannel");
    QTest::newRow("hue") << 0;
    QTest::newRow("grey channel") << 1;
}

void TestDetectionEngine::colourFrames()
{
    QFETCH(int, greyChannel);
    Rig rig(true);
    rig.p.grayChannel = greyChannel;
    // A reddish-brown cavity; the part left in it is blue.
    const cv::Scalar tint(0.3, 0.6, 1.0);
    QVERIFY(rig.pictures.resample(0, toColour(cavity(1), tint)));
    rig.pictures.addTemplate(0, toColour(cavity(2), tint));
    rig.add(0, cv::Rect(250, 150, 200, 150), DetectionSet::FnDefect, 3, 25, 100);
    rig.engine->create();
    rig.engine->run(0, toColour(cavity(6), tint));
    QCOMPARE(int(rig.engine->results().stepOK), 1);
    cv::Mat frame = toColour(cavity(6), tint);
    cv::rectangle(frame, cv::Rect(300, 200, 40, 40), cv::Scalar(230, 40, 20, 0), cv::FILLED);
    rig.engine->run(0, frame);
    QCOMPARE(int(rig.engine->results().stepOK), 0);
    QVERIFY(rig.engine->results().roiValue[0][0] > 1000);
}

void TestDetectionEngine::brightnessMatching()
{
    Rig rig;
    addCleanTemplates(rig);
    rig.add(0, cv::Rect(50, 50, 540, 380), DetectionSet::FnDefect, 3, 25, 100);
    rig.engine->create();
    QVERIFY(qAbs(rig.engine->templateNorm(0) - cv::norm(cavity(3))) < 1.0);
    cv::Mat dim;
    cavity(8).convertTo(dim, CV_8UC1, 0.7);
    rig.engine->run(0, dim);
    QCOMPARE(int(rig.engine->results().stepOK), 0);
    rig.p.matchTemplateBrightness = 1;
    rig.engine->run(0, dim);
    QCOMPARE(int(rig.engine->results().stepOK), 1);
}

void TestDetectionEngine::errorCodes()
{
    Rig rig;
    rig.add(0, cv::Rect(10, 10, 50, 50), DetectionSet::FnWhiteArea, 0, 200, 100);
    auto *dot = new Circle;
    dot->setCircle(300, 300, 0, 0);  // r = 0: an empty mask
    rig.set.addShape(0, dot, rig.p, false);
    rig.set.function[0][1] = DetectionSet::FnWhiteArea;
    rig.add(2, cv::Rect(10, 10, 50, 50), DetectionSet::FnWhiteArea, 0, 200, 100);
    rig.engine->create();  // steps 0 and 1 are trained, step 2 is not
    rig.engine->run(0, cavity(1));
    const auto &res = rig.engine->results();
    QCOMPARE(int(res.stepOK), 0);
    QCOMPARE(int(res.roiOK[0][1]), 1);  // skipped, its flag stays OK
    QCOMPARE(int(res.roiOK[0][0]), 1);
    rig.engine->run(2, cavity(1));
    QCOMPARE(int(res.stepOK), 0);
    QCOMPARE(rig.recorder.lines, (QStringList{"REG RUN ERROR = 0, 0, 255", "REG RUN ERROR = 0, 2, 254"}));
    // A frame of another size or layout is NG without a region being judged.
    rig.engine->run(0, cv::Mat(H / 2, W / 2, CV_8UC1, cv::Scalar(0)));
    QCOMPARE(int(res.stepOK), 0);
    rig.engine->run(0, cv::Mat(H, W, CV_8UC3, cv::Scalar(0, 0, 0)));
    QCOMPARE(int(res.stepOK), 0);
    // The record of step 0 holds only the evaluated region; step 2 evaluated none.
    QCOMPARE(rig.recorder.records.size(), 1);
    QCOMPARE(rig.recorder.records[0].roiOK.size(), 1);
}

void TestDetectionEngine::nothingToJudge()
{
    Rig rig;
    addCleanTemplates(rig);
    rig.engine->create();
    rig.engine->run(1, withPart(cavity(1)));  // no regions
    QCOMPARE(int(rig.engine->results().stepOK), 1);
    rig.add(0, cv::Rect(250, 150, 200, 150), DetectionSet::FnDefect, 3, 25, 100);
    rig.add(0, cv::Rect(20, 20, 50, 50), DetectionSet::FnPosition, 10, 10, 10);
    rig.add(0, cv::Rect(290, 190, 60, 60), 8, 0, 0, 0);  // a code no function carries
    rig.engine->train(0);
    rig.p.cameraEnable[0] = 0;  // camera's detection off: OK without evaluation
    rig.engine->run(0, withPart(cavity(1)));
    QCOMPARE(int(rig.engine->results().stepOK), 1);
    QVERIFY(rig.recorder.records.isEmpty());
    rig.p.cameraEnable[0] = 1;
    rig.engine->run(0, withPart(cavity(1)));
    QCOMPARE(int(rig.engine->results().stepOK), 0);
    QCOMPARE(rig.recorder.records.size(), 1);
    QCOMPARE(rig.recorder.records[0].entries.size(), 1);  // position and code 8 are not evaluated
    QCOMPARE(rig.engine->results().roiValue[0][2], 0);
}

void TestDetectionEngine::previewOfEditedRegion()
{
    Rig rig;
    rig.p.minSpot = 1;
    rig.add(0, cv::Rect(20, 300, 300, 170), DetectionSet::FnWhiteArea, 0, 200, 100);
    rig.engine->create();
    DetectionSet edited(0);
    edited.copyFrom(rig.set);
    cv::Mat shown = cavity(4, 0);
    for (int i = 0; i < 150; ++i)
        shown(cv::Rect(25 + (i % 15) * 19, 305 + (i / 15) * 16, 3, 3)).setTo(250);
    DetectionEngine::Preview pv = rig.engine->preview(edited, 0, 0, shown);
    QVERIFY(pv.computed);
    QCOMPARE(pv.value, 150 * 4);
    edited.changeFunction(0, 0, rig.p, false);  // only defect and ignore enabled besides
    edited.function[0][0] = DetectionSet::FnWhiteCount;
    edited.paramA[0][0] = 1;
    edited.paramB[0][0] = 200;
    pv = rig.engine->preview(edited, 0, 0, shown);
    QCOMPARE(pv.value, 150);  // the count is not limited in the preview
    QCOMPARE(pv.boxCount, 99);
    QCOMPARE(cv::countNonZero(rig.engine->results().resultImage), 150 * 9);
    // The next run starts from a clear result image (the white area finds nothing there).
    rig.engine->run(0, cavity(4, 0));
    QCOMPARE(cv::countNonZero(rig.engine->results().resultImage), 0);
    pv = rig.engine->preview(edited, 0, 0, shown);
    // Monochrome cameras preview over the template shown in the editor, not the frame.
    rig.pictures.resample(0, cavity(4, 0));
    rig.pictures.addTemplate(0, shown);
    rig.pictures.setShownTemplate(0, 1);
    QCOMPARE(rig.engine->previewShown(edited, 0, 0, cavity(4, 0)).value, 150);
    rig.pictures.setShownTemplate(0, 0);
    QCOMPARE(rig.engine->previewShown(edited, 0, 0, shown).value, 0);
    edited.function[0][0] = DetectionSet::FnDefect;
    pv = rig.engine->preview(edited, 0, 0, shown);
    QVERIFY(!pv.computed);
    QCOMPARE(cv::countNonZero(rig.engine->results().resultImage), 0);
}

void TestDetectionEngine::alignmentHook()
{
    Rig rig;
    addCleanTemplates(rig);
    ShiftAlignment alignment;
    rig.engine->setAlignment(&alignment);
    rig.add(0, cv::Rect(250, 150, 200, 150), DetectionSet::FnDefect, 3, 25, 100);
    rig.engine->create();
    QCOMPARE(alignment.prepared, (QVector<int>{0, 1}));
    rig.engine->train(0);  // every training prepares the alignment too
    QCOMPARE(alignment.prepared, (QVector<int>{0, 1, 0}));
    // The raw frame is the cavity shifted right by 20; the alignment moves it back.
    cv::Mat raw = cv::Mat::zeros(H, W, CV_8UC1);
    cavity(9)(cv::Rect(0, 0, W - 20, H)).copyTo(raw(cv::Rect(20, 0, W - 20, H)));
    const cv::Mat &used = rig.engine->processCapture(0, raw);
    QCOMPARE(used.data, rig.engine->correctedFrame().data);
    QCOMPARE(int(rig.engine->results().stepOK), 1);
    alignment.active = false;
    QCOMPARE(rig.engine->processCapture(0, raw).data, raw.data);
    QCOMPARE(int(rig.engine->results().stepOK), 0);
}

void TestDetectionEngine::captureKeepsOpenCvOnItsThread()
{
    // Cameras captured side by side must not queue for OpenCV's worker threads: within a
    // capture, OpenCV's parallel loops run on the capturing thread alone.
    const int threadsBefore = cv::getNumThreads();
    cv::setNumThreads(2);
    bool spread = false;
    for (int attempt = 0; attempt < 3 && !spread; ++attempt)
        spread = loopThreads().size() > 1;
    if (!spread) {
        cv::setNumThreads(threadsBefore);
        QSKIP("OpenCV runs no parallel loop on a second thread here");
    }
    Rig rig;
    addCleanTemplates(rig);
    ThreadProbeAlignment probe;
    rig.engine->setAlignment(&probe);
    rig.add(0, cv::Rect(250, 150, 200, 150), DetectionSet::FnDefect, 3, 25, 100);
    rig.engine->create();
    const cv::Mat frame = cavity(4);
    const cv::Mat &used = rig.engine->processCapture(0, frame);
    cv::setNumThreads(threadsBefore);
    QCOMPARE(probe.threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
    QCOMPARE(used.data, frame.data);
    QCOMPARE(int(rig.engine->results().stepOK), 1);
    // After the capture OpenCV spreads its loops again.
    cv::setNumThreads(2);
    spread = false;
    for (int attempt = 0; attempt < 3 && !spread; ++attempt)
        spread = loopThreads().size() > 1;
    cv::setNumThreads(threadsBefore);
    QVERIFY(spread);
}

void TestDetectionEngine::runAllocatesNoFrame()
{
    // The result image and the permission maps keep their buffers from run to run.
    Rig rig;
    addCleanTemplates(rig);
    rig.add(0, cv::Rect(250, 150, 200, 150), DetectionSet::FnDefect, 3, 25, 100);
    rig.engine->create();
    const uchar *result = rig.engine->results().resultImage.data;
    const uchar *map = rig.engine->permissionMap(0).data;
    for (int i = 0; i < 3; ++i)
        rig.engine->run(0, withPart(cavity(i)));
    QCOMPARE(rig.engine->results().resultImage.data, result);
    QCOMPARE(rig.engine->permissionMap(0).data, map);
}

QTEST_GUILESS_MAIN(TestDetectionEngine)
#include "tst_detectionengine.moc"
