// The per-camera station over a simulated DVPCamera device: setting pushes, the frame poll,
// and the health timer's loss and reconnection.
#include "camera/camerastation.h"
#include "camera/do3thinkcamera.h"
#include "camera/mindcamera.h"
#include "camera/simulatecamera.h"
#include "base/language.h"
#include "params/sysparam.h"
#include "simcalls.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestCameraStation : public QObject {
    Q_OBJECT
private slots:
    void init();
    void applyCameraSettingsOrder();
    void singlePushes_data();
    void singlePushes();
    void pushesSkippedWhenClosed();
    void frameRatePush();
    void framePoll();
    void framePollWithoutLiveDisplay_data();
    void framePollWithoutLiveDisplay();
    void lossAndReconnect();
    void healthTimerRuns();
    void softTriggerOnlyWhileAcquiring();
    void whiteBalanceOnlyInColour_data();
    void whiteBalanceOnlyInColour();
    void autoExposure_data();
    void autoExposure();

private:
    std::unique_ptr<CameraStation> makeStation();
    SysParam m_active;
    SysParam m_edit;
    QStringList m_records;
};

void TestCameraStation::init()
{
    languageIndex = 1;
    DvpSim_Reset();
    DvpSim_AddDevice("DVP-SER-01", "dvp0", 8, 4);
    m_active = initialSysParam();
    m_edit = initialSysParam();
    m_active.useExternalTrigger = 0;
    m_active.exposeTime[0] = 15;
    m_active.adjustPlus[0] = 20;
    m_active.contrast[0] = 30;
    m_active.sharp[0] = 40;
    m_active.gamma[0] = 50;
    m_active.autoShading = 1;
    m_active.cameraSpeed = 3;
    m_edit = m_active;
    m_edit.exposeTime[0] = 99;
    m_records.clear();
}

std::unique_ptr<CameraStation> TestCameraStation::makeStation()
{
    Do3thinkCamera proto;
    const QList<CameraDescriptor> found = proto.enumerate();
    if (found.isEmpty())
        return nullptr;
    CameraInterface *cam = proto.create(found.last());
    cam->setColorMode(false);
    if (!cam->open()) {
        delete cam;
        return nullptr;
    }
    auto station = std::make_unique<CameraStation>(0, cam);
    station->setParamSources(&m_active, &m_edit);
    station->setRecordCallback([this](const QString &line) { m_records << line; });
    DvpSim_ClearCalls(0);
    return station;
}

void TestCameraStation::applyCameraSettingsOrder()
{
    auto st = makeStation();
    QVERIFY(st);
    st->applyCameraSettings();
    QCOMPARE(dvpCalls(0), (QStringList{"dvpSetTriggerState 0", "dvpSetTriggerSource 1",
                                       "dvpSetExposure 15000", "dvpSetAnalogGain 20",
                                       "dvpSetContrast 30", "dvpSetSharpness 40", "dvpSetGamma 50",
                                       "dvpSetConfigString HdrEnable true", "dvpStart"}));
    QVERIFY(st->acquiring);
    QCOMPARE(static_cast<Do3thinkCamera *>(st->camera())->frameSkip(), 3);
}

void TestCameraStation::singlePushes_data()
{
    QTest::addColumn<QString>("push");
    QTest::addColumn<bool>("fromEdit");
    QTest::addColumn<QString>("call");
    QTest::newRow("exposure from the edited record") << "exposure" << true << "dvpSetExposure 99000";
    QTest::newRow("exposure from the running record") << "exposure" << false << "dvpSetExposure 15000";
    QTest::newRow("gain") << "gain" << false << "dvpSetAnalogGain 20";
    QTest::newRow("sharpness") << "sharpness" << false << "dvpSetSharpness 40";
    QTest::newRow("contrast") << "contrast" << false << "dvpSetContrast 30";
    QTest::newRow("gamma") << "gamma" << false << "dvpSetGamma 50";
    QTest::newRow("wide dynamic range") << "wdr" << false << "dvpSetConfigString HdrEnable true";
    QTest::newRow("external trigger") << "trigger" << false << "dvpSetTriggerState 0";
}

void TestCameraStation::singlePushes()
{
    QFETCH(QString, push);
    QFETCH(bool, fromEdit);
    QFETCH(QString, call);
    auto st = makeStation();
    QVERIFY(st);
    if (push == "exposure") st->pushExposure(fromEdit);
    if (push == "gain") st->pushGain(fromEdit);
    if (push == "sharpness") st->pushSharpness(fromEdit);
    if (push == "contrast") st->pushContrast(fromEdit);
    if (push == "gamma") st->pushGamma(fromEdit);
    if (push == "wdr") st->pushWideDynamicRange(fromEdit);
    if (push == "trigger") st->pushExternalTrigger(fromEdit);
    QCOMPARE(dvpCalls(0).value(0), call);
}

void TestCameraStation::pushesSkippedWhenClosed()
{
    auto st = makeStation();
    QVERIFY(st);
    st->closeCamera();
    QVERIFY(!st->cameraOpened);
    QVERIFY(!st->acquiring);
    DvpSim_ClearCalls(0);
    st->pushExposure(false);
    st->pushGain(true);
    st->pushFrameRate();
    st->pushRestoreDefaults();
    st->applyCameraSettings();
    QCOMPARE(dvpCalls(0), QStringList());
}

void TestCameraStation::frameRatePush()
{
    auto st = makeStation();
    QVERIFY(st);
    st->applyCameraSettings();
    m_active.cameraSpeed = 7;
    m_edit.cameraSpeed = 1;  // the frame rate always comes from the running record
    DvpSim_ClearCalls(0);
    st->pushFrameRate();
    QCOMPARE(dvpCalls(0), (QStringList{"dvpStop", "dvpStart"}));
    QCOMPARE(static_cast<Do3thinkCamera *>(st->camera())->frameSkip(), 7);
    QVERIFY(st->acquiring);
}

void TestCameraStation::framePoll()
{
    auto st = makeStation();
    QVERIFY(st);
    m_active.cameraSpeed = 0;
    st->applyCameraSettings();
    const std::vector<uchar> frame{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                   17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    QCOMPARE(DvpSim_PushFrame(0, DVP_FORMAT_MONO8, frame.data(), 32, 8, 4), 1);
    QSignalSpy repaint(st.get(), &CameraStation::sigRepaint);
    QVERIFY(st->pollFrame());
    QCOMPARE(st->frameCounter, 1);
    QCOMPARE(st->captureBuffer.bytes(), frame);
    QCOMPARE(st->displayBuffer, frame);
    QVERIFY(st->displayTime > 0);
    QCOMPARE(repaint.count(), 1);
    QVERIFY(!st->pollFrame());  // nothing new
    QCOMPARE(st->frameCounter, 1);
    QCOMPARE(st->captureBuffer.bytes(), frame);

    // A reader that keeps the frame (a result picture) keeps its pixels: the next frame is
    // written elsewhere, and the kept buffer is reused once the reader lets go.
    cv::Mat kept = st->captureBuffer.frame();
    const uchar *keptData = kept.data;
    const std::vector<uchar> next(32, 77);
    QCOMPARE(DvpSim_PushFrame(0, DVP_FORMAT_MONO8, next.data(), 32, 8, 4), 1);
    QVERIFY(st->pollFrame());
    QCOMPARE(st->captureBuffer.bytes(), next);
    QVERIFY(st->captureBuffer.data() != keptData);
    QCOMPARE(std::vector<uchar>(kept.data, kept.data + kept.total()), frame);
    kept.release();
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(DvpSim_PushFrame(0, DVP_FORMAT_MONO8, frame.data(), 32, 8, 4), 1);
        QVERIFY(st->pollFrame());
    }
    QVERIFY(st->captureBuffer.pool().bufferCount() <= 3);
}

void TestCameraStation::framePollWithoutLiveDisplay_data()
{
    QTest::addColumn<bool>("externalTrigger");
    QTest::addColumn<bool>("liveSource");
    QTest::newRow("external trigger") << true << true;
    QTest::newRow("editor shows another source") << false << false;
}

void TestCameraStation::framePollWithoutLiveDisplay()
{
    QFETCH(bool, externalTrigger);
    QFETCH(bool, liveSource);
    auto st = makeStation();
    QVERIFY(st);
    m_active.cameraSpeed = 0;
    st->applyCameraSettings();
    m_active.useExternalTrigger = externalTrigger;
    const std::vector<uchar> frame(32, 200);
    DvpSim_PushFrame(0, DVP_FORMAT_MONO8, frame.data(), 32, 8, 4);
    QVERIFY(st->pollFrame(liveSource));
    QCOMPARE(st->captureBuffer.bytes(), frame);                   // detection still sees it
    QCOMPARE(st->displayBuffer, std::vector<uchar>(32, 0)); // the display does not
    QCOMPARE(st->displayTime, qint64(0));
}

void TestCameraStation::lossAndReconnect()
{
    auto st = makeStation();
    QVERIFY(st);
    st->start();
    QSignalSpy lost(st.get(), &CameraStation::sigCameraLost);

    DvpSim_Disconnect(0);
    st->TimerFPS();
    QVERIFY(!st->cameraOnline);
    QCOMPARE(m_records, QStringList{"The 1th Camera Lost, DVP-SER-01"});
    QCOMPARE(lost.count(), 1);

    st->TimerFPS();  // still absent: retried, nothing recorded
    QCOMPARE(m_records.size(), 1);

    DvpSim_SetPresent(0, 1);
    DvpSim_ClearCalls(0);
    st->TimerFPS();
    QVERIFY(st->cameraOnline);
    QCOMPARE(m_records.value(1), QString::fromUtf8("相机DVP-SER-01，重连成功"));
    QVERIFY(dvpCalls(0).contains("dvpSetExposure 15000"));  // settings pushed again
    QCOMPARE(DvpSim_StreamState(0), DVP_STREAM_RUNNING);

    // Frames flowing: the timer does nothing.
    const std::vector<uchar> frame(32, 1);
    m_active.cameraSpeed = 0;
    st->pushFrameRate();
    DvpSim_PushFrame(0, DVP_FORMAT_MONO8, frame.data(), 32, 8, 4);
    st->TimerFPS();
    QCOMPARE(st->framesPerSecond, 1);
    QCOMPARE(m_records.size(), 2);

    DvpSim_Disconnect(0);
    st->TimerFPS();
    QCOMPARE(m_records.value(2), QStringLiteral("The 2th Camera Lost, DVP-SER-01"));
    QCOMPARE(st->lossCount, 3);
}

void TestCameraStation::healthTimerRuns()
{
    auto st = makeStation();
    QVERIFY(st);
    st->setHealthInterval(50);
    st->start();
    DvpSim_Disconnect(0);
    QTRY_COMPARE_WITH_TIMEOUT(m_records.size(), 1, 5000);
    QCOMPARE(m_records.first(), QStringLiteral("The 1th Camera Lost, DVP-SER-01"));
}

void TestCameraStation::softTriggerOnlyWhileAcquiring()
{
    SimulateCamera proto;
    CameraInterface *cam = proto.create(proto.enumerate().first());
    QVERIFY(cam->open());
    CameraStation st(0, cam);
    st.setParamSources(&m_active, &m_edit);
    QVERIFY(st.simulated);
    auto *sim = static_cast<SimulateCamera *>(cam);
    st.softTrigger();
    QCOMPARE(sim->imageCounter(), 0);  // not acquiring yet
    st.applyCameraSettings();
    st.softTrigger();
    QCOMPARE(sim->imageCounter(), 1);
    // A simulated camera is never declared lost.
    for (int i = 0; i < 3; ++i)
        st.TimerFPS();
    QVERIFY(st.cameraOnline);
    QCOMPARE(st.framesPerSecond, 0);
}

void TestCameraStation::whiteBalanceOnlyInColour_data()
{
    QTest::addColumn<bool>("colour");
    QTest::addColumn<bool>("close");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("colour") << true << false << QStringList{"CameraSetOnceWB"};
    QTest::newRow("grey") << false << false << QStringList{};
    QTest::newRow("closed") << true << true << QStringList{};
}

void TestCameraStation::whiteBalanceOnlyInColour()
{
    QFETCH(bool, colour);
    QFETCH(bool, close);
    QFETCH(QStringList, calls);
    MindSim_Reset();
    MindSim_AddDevice("MIND-0001", 0, 4, 2);
    MindCamera proto;
    CameraInterface *cam = proto.create(proto.enumerate().first());
    cam->setColorMode(colour);
    QVERIFY(cam->open());
    CameraStation st(0, cam);
    st.setParamSources(&m_active, &m_edit);
    if (close)
        st.closeCamera();
    MindSim_ClearCalls(0);
    st.pushWhiteBalance();
    QCOMPARE(mindCalls(0), calls);
}

void TestCameraStation::autoExposure_data()
{
    QTest::addColumn<bool>("mind");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("exposure");
    QTest::newRow("answer with ExposureTime") << true << true << 23;
    QTest::newRow("backend without an answer") << false << false << 99;
}

void TestCameraStation::autoExposure()
{
    QFETCH(bool, mind);
    QFETCH(bool, stored);
    QFETCH(int, exposure);
    std::unique_ptr<CameraStation> st;
    if (mind) {
        MindSim_Reset();
        MindSim_AddDevice("MIND-0001", 0, 4, 2);
        MindCamera proto;
        CameraInterface *cam = proto.create(proto.enumerate().first());
        QVERIFY(cam->open());
        st = std::make_unique<CameraStation>(0, cam);
        st->setParamSources(&m_active, &m_edit);
        MindSim_SetValues(0, 23456, 7, 0, 0, 0);
    } else {
        st = makeStation();
        QVERIFY(st);
    }
    st->setAutoExposureWait(20);
    QSignalSpy done(st.get(), &CameraStation::sigAutoExposureDone);
    st->startAutoExposure();
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 5000);
    QCOMPARE(done.first().first().toBool(), stored);
    QCOMPARE(m_edit.exposeTime[0], exposure);
    QCOMPARE(m_active.exposeTime[0], 15);
}

QTEST_GUILESS_MAIN(TestCameraStation)
#include "tst_camerastation.moc"
