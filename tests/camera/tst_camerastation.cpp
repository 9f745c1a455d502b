// The per-camera station over a simulated DVPCamera device: setting pushes on the device
// thread, the frame poll, and the health timer's loss and reconnection, also while the device
// thread is stuck in a call.
#include "camera/cameradevicethread.h"
#include "camera/camerastation.h"
#include "camera/do3thinkcamera.h"
#include "camera/mindcamera.h"
#include "camera/simulatecamera.h"
#include "camera/thermalreadings.h"
#include "base/language.h"
#include "params/sysparam.h"
#include "simcalls.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>
#include <thread>

namespace {
// Lets the device thread run what was posted and this thread receive what it handed back
// (which may post again, as a reconnection posts its settings push).
bool settle(CameraStation *st, int timeoutMs = 5000)
{
    // Three rounds, because work handed back to this thread can post more device work: a
    // reconnection, for example, posts a settings push. A wait that times out returns false at
    // once.
    for (int i = 0; i < 3; ++i) {
        if (!st->deviceThread()->waitIdle(timeoutMs))
            return false;
        QCoreApplication::sendPostedEvents();
    }
    return st->deviceThread()->isIdle();
}

unsigned long long thisThread()
{
    // A hash of this thread's id, checked against the calling thread the DVP simulator reports, to
    // prove a call was not made from here.
    return (unsigned long long)std::hash<std::thread::id>{}(std::this_thread::get_id());
}

// Longest pause of a 10 ms timer on this thread while `during` runs and for ms afterwards.
qint64 longestGap(int ms, const std::function<void()> &during = {})
{
    // Measures how long this thread's event loop stalls. The tick fires only while events are
    // processed. The gap since start is taken right after `during`, so a `during` that blocks
    // shows up as a gap even though no tick could fire in it.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worst = std::max(worst, clock.elapsed() - last);
        last = clock.elapsed();
    });
    tick.start(10);
    if (during)
        during();
    worst = std::max(worst, clock.elapsed() - last);
    last = clock.elapsed();
    QTest::qWait(ms);
    return worst;
}
}  // namespace

class TestCameraStation : public QObject {
    Q_OBJECT
private slots:
    void init();
    void applyCameraSettingsOrder();
    void closeRequestStopsARunningPush();
    void slowDeviceCallDoesNotBlockTheCaller();
    void lossReportedWhileDeviceThreadIsStuck();
    void destroyedWithQueuedCalls_data();
    void destroyedWithQueuedCalls();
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
    void restoreDefaultsWrittenBackIntoTheEditedRecord();
    void thermalAnswersNeverWaitOnTheDevice();

private:
    std::unique_ptr<CameraStation> makeStation();
    // The running record. Device pushes normally read from it.
    SysParam m_active;
    // The edited record. Pushes read it when asked to, and default and auto-exposure answers are
    // written into it.
    SysParam m_edit;
    QStringList m_records;
};

void TestCameraStation::init()
{
    DvpSim_Reset();
    DvpSim_AddDevice("DVP-SER-01", "dvp0", 8, 4);
    m_active = initialSysParam();
    m_edit = initialSysParam();
    // Distinct values let each device call show where it came from. Exposure 15 appears as
    // `dvpSetExposure 15000`, and the edited exposure 99 as 99000.
    m_active.useExternalTrigger = 0;
    m_active.exposeTime[0] = 15;
    m_active.adjustPlus[0] = 20;
    m_active.contrast[0] = 30;
    m_active.sharp[0] = 40;
    m_active.gamma[0] = 50;
    m_active.autoShading = 1;
    m_active.cameraSpeed = 3;
    // The edited record equals the running one except for exposure, so only exposure pushes tell
    // the two apart.
    m_edit = m_active;
    m_edit.exposeTime[0] = 99;
    m_records.clear();
}

std::unique_ptr<CameraStation> TestCameraStation::makeStation()
{
    Do3thinkCamera proto;
    // One DVP device, "DVP-SER-01", is registered in `init`. A missing device or a failed open
    // returns null, which the tests check with QVERIFY.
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
    station->setLanguage(1);
    // Forgets the calls made while opening, so tests see only the station's own calls.
    DvpSim_ClearCalls(0);
    return station;
}

void TestCameraStation::applyCameraSettingsOrder()
{
    auto st = makeStation();
    QVERIFY(st);
    st->applyCameraSettings();
    // Set at once on this thread, before the device thread has run anything.
    QVERIFY(st->acquiring);
    QVERIFY(settle(st.get()));
    QCOMPARE(dvpCalls(0), (QStringList{"dvpSetTriggerState 0", "dvpSetTriggerSource 1",
                                       "dvpSetExposure 15000", "dvpSetAnalogGain 20",
                                       "dvpSetContrast 30", "dvpSetSharpness 40", "dvpSetGamma 50",
                                       "dvpSetConfigString HdrEnable true", "dvpStart"}));
    // The frame skip equals the running record's `cameraSpeed` of 3.
    QCOMPARE(static_cast<Do3thinkCamera *>(st->camera())->frameSkip(), 3);
    // Made by the station's device thread, not by the caller.
    QVERIFY(DvpSim_LastCallThread(0) != 0);
    QVERIFY(DvpSim_LastCallThread(0) != thisThread());
}

void TestCameraStation::closeRequestStopsARunningPush()
{
    auto st = makeStation();
    QVERIFY(st);
    // The gain call takes 300 ms, so the close arrives while the push is inside it.
    DvpSim_SetCallDelay(0, "dvpSetAnalogGain", 300);
    st->applyCameraSettings();
    st->pushGamma(false);  // queued behind the push
    QTRY_VERIFY_WITH_TIMEOUT(st->deviceThread()->busyMs() > 50, 2000);  // inside the gain call
    st->closeCamera();  // waits for the device thread
    QVERIFY(!st->cameraOpened);
    QVERIFY(!st->acquiring);
    // The call in progress finishes; every later call of the push is skipped, the queued one
    // too, and the device is closed.
    QCOMPARE(dvpCalls(0), (QStringList{"dvpSetTriggerState 0", "dvpSetTriggerSource 1",
                                       "dvpSetExposure 15000", "dvpSetAnalogGain 20", "dvpClose"}));
}

void TestCameraStation::slowDeviceCallDoesNotBlockTheCaller()
{
    auto st = makeStation();
    QVERIFY(st);
    // The gain call takes 3 s. The posting calls below have to return without waiting for it.
    DvpSim_SetCallDelay(0, "dvpSetAnalogGain", 3000);
    QElapsedTimer call;
    qint64 callMs = 0;
    const qint64 gap = longestGap(500, [&] {
        call.start();
        st->applyCameraSettings();
        st->pushGain(true);
        st->pushFrameRate();
        st->pushRestoreDefaults();
        st->pushWhiteBalance();
        st->TimerFPS();
        callMs = call.elapsed();
    });
    qInfo("posting with a 3 s device call: %lld ms, longest gap of a 10 ms timer %lld ms", callMs, gap);
    // All seven calls together take under 50 ms, and the event loop never stalls for 100 ms.
    QVERIFY(callMs < 50);
    QVERIFY(gap < 100);
    QVERIFY(st->deviceThread()->busyMs() > 0);  // the device thread is still in the gain call
    QVERIFY(!dvpCalls(0).contains("dvpStart"));
    QVERIFY(settle(st.get(), 10000));
    // The edited gain equals the running one, so both pushes send 20.
    QCOMPARE(dvpCalls(0).count("dvpSetAnalogGain 20"), 2);  // the push and the single gain push
}

void TestCameraStation::lossReportedWhileDeviceThreadIsStuck()
{
    auto st = makeStation();
    QVERIFY(st);
    // The health timer ticks every 100 ms once `start` has run.
    st->setHealthInterval(100);
    st->start();
    QVERIFY(settle(st.get()));
    DvpSim_ClearCalls(0);
    // The next push gets stuck in the device; meanwhile the device goes away.
    DvpSim_SetCallDelay(0, "dvpSetAnalogGain", 3000);
    st->applyCameraSettings();
    // Waits until the device thread is inside the 3 s gain call.
    QTRY_VERIFY_WITH_TIMEOUT(st->deviceThread()->busyMs() > 0, 2000);
    QElapsedTimer sinceLoss;
    sinceLoss.start();
    DvpSim_Disconnect(0);
    // The loss is noticed by the health timer on this thread while the device thread is still
    // stuck.
    QTRY_COMPARE_WITH_TIMEOUT(m_records.size(), 1, 1500);
    qInfo("loss recorded %lld ms after the device went away, device thread stuck for %lld ms",
          sinceLoss.elapsed(), st->deviceThread()->busyMs());
    QVERIFY(!st->cameraOnline);
    QCOMPARE(m_records.first(), QStringLiteral("The 1th Camera Lost, DVP-SER-01"));
    QVERIFY(st->deviceThread()->busyMs() > 0);  // still stuck: the loss did not wait for it
    // Reconnection attempts while it is stuck: never more than one waiting.
    for (int i = 0; i < 10; ++i) {
        st->TimerFPS();
        // Ticks keep asking for a reconnection, but one that is already queued is not queued
        // again.
        QVERIFY(st->deviceThread()->pending("reconnect") <= 1);
        QTest::qWait(20);
    }
    QCOMPARE(st->deviceThread()->pending("reconnect"), 1);
    // The stuck call returns: the rest of that push is skipped (the device is lost), the
    // device is closed, the attempts go on once a tick and fail while it is absent.
    DvpSim_SetCallDelay(0, "dvpSetAnalogGain", 0);
    QTRY_VERIFY_WITH_TIMEOUT(dvpCalls(0).contains("dvpClose"), 5000);
    QVERIFY(!dvpCalls(0).contains("dvpSetContrast 30"));
    // Three ticks with the device still absent: no reconnection succeeds and nothing more is
    // recorded.
    QTest::qWait(300);
    QVERIFY(!st->cameraOnline);
    QCOMPARE(m_records.size(), 1);
    // It comes back: one reconnection, recorded, settings pushed again.
    DvpSim_ClearCalls(0);
    DvpSim_SetPresent(0, 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_records.size(), 2, 3000);
    QVERIFY(st->cameraOnline);
    QCOMPARE(m_records.value(1), QString::fromUtf8("相机DVP-SER-01，重连成功"));
    QVERIFY(settle(st.get()));
    // Exactly one reconnection: one open, and the settings pushed once.
    QCOMPARE(dvpCalls(0).count("dvpSetExposure 15000"), 1);
    QCOMPARE(dvpCalls(0).filter(QRegularExpression("^dvpOpenByName")).size(), 1);
}

void TestCameraStation::destroyedWithQueuedCalls_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("closeWaitMs");
    QTest::addColumn<bool>("closed");
    // The 300 ms call ends within the 3000 ms close wait, so the device is closed.
    QTest::newRow("call ends within the wait") << 300 << 3000 << true;
    // The 1500 ms call outlasts the 200 ms close wait, so destruction gives up without `dvpClose`.
    QTest::newRow("call outlives the wait") << 1500 << 200 << false;
}

void TestCameraStation::destroyedWithQueuedCalls()
{
    QFETCH(int, delayMs);
    QFETCH(int, closeWaitMs);
    QFETCH(bool, closed);
    auto st = makeStation();
    QVERIFY(st);
    st->setCloseWait(closeWaitMs);
    DvpSim_SetCallDelay(0, "dvpSetAnalogGain", delayMs);
    QSignalSpy lost(st.get(), &CameraStation::sigCameraLost);
    st->applyCameraSettings();
    // Fills the device queue behind the stuck gain call.
    for (int i = 0; i < 5; ++i) {
        st->pushExposure(false);
        st->pushRestoreDefaults();
        st->startAutoExposure();
    }
    QTRY_VERIFY_WITH_TIMEOUT(st->deviceThread()->busyMs() > 0, 2000);
    QElapsedTimer destroying;
    destroying.start();
    st.reset();
    const qint64 ms = destroying.elapsed();
    qInfo("station destroyed in %lld ms", ms);
    // Destruction is bounded by the close wait, whether or not the call ends in time.
    QVERIFY(ms < 2 * closeWaitMs + 500);
    QCOMPARE(dvpCalls(0).contains("dvpClose"), closed);
    // Whatever was left behind ends without touching the station: nothing queued runs, and
    // what it hands back is dropped.
    QTest::qWait(delayMs + 300);
    const QStringList calls = dvpCalls(0);
    // Only the exposure of the first push ran. Any of the five queued exposure pushes would have
    // added another `dvpSetExposure 15000`.
    QCOMPARE(calls.count("dvpSetExposure 15000"), 1);
    QVERIFY(!calls.contains("dvpSetContrast 30"));
    QVERIFY(!calls.contains("dvpLoadDefault"));
}

void TestCameraStation::singlePushes_data()
{
    QTest::addColumn<QString>("push");
    QTest::addColumn<bool>("fromEdit");
    QTest::addColumn<QString>("call");
    // `fromEdit` picks the record. Only exposure differs between the two records (99 against 15).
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
    QVERIFY(settle(st.get()));
    // A single push makes exactly this one call first.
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
    QVERIFY(settle(st.get()));
    // A closed station sends nothing at all to the device.
    QCOMPARE(dvpCalls(0), QStringList());
}

void TestCameraStation::frameRatePush()
{
    auto st = makeStation();
    QVERIFY(st);
    st->applyCameraSettings();
    QVERIFY(settle(st.get()));
    m_active.cameraSpeed = 7;
    // The pushed value is read when `pushFrameRate` is called: 7, not the later 2 and not the
    // edited 1.
    m_edit.cameraSpeed = 1;  // the frame rate always comes from the running record
    DvpSim_ClearCalls(0);
    st->pushFrameRate();
    m_active.cameraSpeed = 2;  // taken when pushed
    QVERIFY(settle(st.get()));
    // The frame rate change wraps a stop and a start, and acquisition keeps running.
    QCOMPARE(dvpCalls(0), (QStringList{"dvpStop", "dvpStart"}));
    QCOMPARE(static_cast<Do3thinkCamera *>(st->camera())->frameSkip(), 7);
    QVERIFY(st->acquiring);
}

void TestCameraStation::framePoll()
{
    auto st = makeStation();
    QVERIFY(st);
    // Zero skip, so each frame pushed is taken.
    m_active.cameraSpeed = 0;
    st->applyCameraSettings();
    QVERIFY(settle(st.get()));
    const std::vector<uchar> frame{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                   17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    // An 8 by 4 mono frame, 32 bytes.
    QCOMPARE(DvpSim_PushFrame(0, DVP_FORMAT_MONO8, frame.data(), 32, 8, 4), 1);
    QSignalSpy repaint(st.get(), &CameraStation::sigRepaint);
    QVERIFY(st->pollFrame());
    QCOMPARE(st->frameCounter, 1);
    QCOMPARE(st->captureBuffer.bytes(), frame);
    QCOMPARE(std::vector<uchar>(st->displayFrame.data, st->displayFrame.data + st->displayFrame.total()), frame);
    QCOMPARE(st->displayFrame.data, st->captureBuffer.data());  // shown, not copied
    QVERIFY(st->displayTime > 0);
    QCOMPARE(repaint.count(), 1);
    // A poll with no new frame returns false and changes nothing.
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
    // The next frame goes into another buffer while `kept` holds the old one.
    QVERIFY(st->captureBuffer.data() != keptData);
    QCOMPARE(std::vector<uchar>(kept.data, kept.data + kept.total()), frame);
    kept.release();
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(DvpSim_PushFrame(0, DVP_FORMAT_MONO8, frame.data(), 32, 8, 4), 1);
        QVERIFY(st->pollFrame());
    }
    // After `kept` is released its buffer can be reused, so four more frames need no more than
    // three buffers.
    QVERIFY(st->captureBuffer.pool().bufferCount() <= 3);
}

void TestCameraStation::framePollWithoutLiveDisplay_data()
{
    QTest::addColumn<bool>("externalTrigger");
    QTest::addColumn<bool>("liveSource");
    QTest::newRow("external trigger") << true << true;
    QTest::newRow("editor shows another source") << false << false;
}

// With external trigger on, or with a live source that is not shown, frames still reach the
// capture buffer, but the display stays empty and its time stays 0.
void TestCameraStation::framePollWithoutLiveDisplay()
{
    QFETCH(bool, externalTrigger);
    QFETCH(bool, liveSource);
    auto st = makeStation();
    QVERIFY(st);
    m_active.cameraSpeed = 0;
    st->applyCameraSettings();
    QVERIFY(settle(st.get()));
    m_active.useExternalTrigger = externalTrigger;
    const std::vector<uchar> frame(32, 200);
    DvpSim_PushFrame(0, DVP_FORMAT_MONO8, frame.data(), 32, 8, 4);
    QVERIFY(st->pollFrame(liveSource));
    QCOMPARE(st->captureBuffer.bytes(), frame);                   // detection still sees it
    QVERIFY(st->displayFrame.empty());                            // the display does not
    QCOMPARE(st->displayTime, qint64(0));
}

void TestCameraStation::lossAndReconnect()
{
    auto st = makeStation();
    QVERIFY(st);
    st->start();
    QVERIFY(settle(st.get()));
    QSignalSpy lost(st.get(), &CameraStation::sigCameraLost);

    DvpSim_Disconnect(0);
    // A tick with no device decides the loss synchronously: it marks the camera offline, records
    // the loss and emits `sigCameraLost`.
    st->TimerFPS();
    // Decided and recorded at once, on this thread.
    QVERIFY(!st->cameraOnline);
    QCOMPARE(m_records, QStringList{"The 1th Camera Lost, DVP-SER-01"});
    QCOMPARE(lost.count(), 1);
    QVERIFY(settle(st.get()));

    st->TimerFPS();  // still absent: retried, nothing recorded
    QVERIFY(settle(st.get()));
    QCOMPARE(m_records.size(), 1);
    QVERIFY(!st->cameraOnline);

    DvpSim_SetPresent(0, 1);
    DvpSim_ClearCalls(0);
    st->TimerFPS();
    QVERIFY(settle(st.get()));
    QVERIFY(st->cameraOnline);
    QCOMPARE(m_records.value(1), QString::fromUtf8("相机DVP-SER-01，重连成功"));
    // A successful reconnection pushes the settings again and restarts the stream.
    QVERIFY(dvpCalls(0).contains("dvpSetExposure 15000"));  // settings pushed again
    QCOMPARE(DvpSim_StreamState(0), DVP_STREAM_RUNNING);

    // Frames flowing: the timer does nothing.
    const std::vector<uchar> frame(32, 1);
    // Zero skip, so the one pushed frame is counted.
    m_active.cameraSpeed = 0;
    st->pushFrameRate();
    QVERIFY(settle(st.get()));
    DvpSim_PushFrame(0, DVP_FORMAT_MONO8, frame.data(), 32, 8, 4);
    st->TimerFPS();
    // A frame arrived since the last tick, so this tick only counts it: no loss and no record.
    QCOMPARE(st->framesPerSecond, 1);
    QCOMPARE(m_records.size(), 2);

    DvpSim_Disconnect(0);
    st->TimerFPS();
    QVERIFY(settle(st.get()));
    // The second loss is numbered 2 in its record.
    QCOMPARE(m_records.value(2), QStringLiteral("The 2th Camera Lost, DVP-SER-01"));
    QCOMPARE(st->lossCount, 3);
}

void TestCameraStation::healthTimerRuns()
{
    auto st = makeStation();
    QVERIFY(st);
    // No manual `TimerFPS` calls here: the timer alone, every 50 ms, finds the loss.
    st->setHealthInterval(50);
    st->start();
    DvpSim_Disconnect(0);
    QTRY_COMPARE_WITH_TIMEOUT(m_records.size(), 1, 5000);
    QCOMPARE(m_records.first(), QStringLiteral("The 1th Camera Lost, DVP-SER-01"));
}

void TestCameraStation::softTriggerOnlyWhileAcquiring()
{
    SimulateCamera proto;
    // A simulated camera, so the station runs without a device backend.
    CameraInterface *cam = proto.create(proto.enumerate().first());
    QVERIFY(cam->open());
    CameraStation st(0, cam);
    st.setParamSources(&m_active, &m_edit);
    QVERIFY(st.simulated);
    auto *sim = static_cast<SimulateCamera *>(cam);
    st.softTrigger();
    // Before `applyCameraSettings` the station is not acquiring, so the trigger is ignored.
    QCOMPARE(sim->imageCounter(), 0);  // not acquiring yet
    st.applyCameraSettings();
    st.softTrigger();
    QCOMPARE(sim->imageCounter(), 1);  // at once: the detection that follows reads it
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
    // Only an open colour camera gets the one-shot white balance. A grey or closed camera gets no
    // call.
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
    QVERIFY(settle(&st));
    MindSim_ClearCalls(0);
    st.pushWhiteBalance();
    QVERIFY(settle(&st));
    QCOMPARE(mindCalls(0), calls);
}

void TestCameraStation::autoExposure_data()
{
    QTest::addColumn<bool>("mind");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("exposure");
    // The Mind backend answers 23456, which ends up as 23 in the edited record, with `done` true.
    QTest::newRow("answer with ExposureTime") << true << true << 23;
    // The DVP backend gives no answer, so `done` is false and the edited exposure keeps 99.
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
    // Auto exposure never touches the running record.
    QCOMPARE(m_active.exposeTime[0], 15);
}

void TestCameraStation::restoreDefaultsWrittenBackIntoTheEditedRecord()
{
    // Default exposure 7000 ends up as 7 in the edited record. The other defaults are copied as
    // they are.
    DvpSim_SetDefaults(0, 7000, 3, 11, 12, 13);
    auto st = makeStation();
    QVERIFY(st);
    QSignalSpy read(st.get(), &CameraStation::sigDefaultsRead);
    st->pushRestoreDefaults();
    QCOMPARE(m_edit.exposeTime[0], 99);  // not before the device answered
    QVERIFY(settle(st.get()));
    QCOMPARE(read.count(), 1);
    QCOMPARE(read.first().first().toBool(), true);
    // The defaults are written into the edited record only after the device answered, and never
    // into the running one.
    QCOMPARE(m_edit.exposeTime[0], 7);
    QCOMPARE(m_edit.adjustPlus[0], 3);
    QCOMPARE(m_edit.sharp[0], 11);
    QCOMPARE(m_edit.contrast[0], 12);
    QCOMPARE(m_edit.gamma[0], 13);
    QCOMPARE(m_active.exposeTime[0], 15);
}

namespace {
// A thermal camera whose every temperature read takes its time.
class SlowThermalCamera : public CameraInterface {
public:
    // Incremented on the device thread and read here, hence atomic.
    std::atomic<int> reads{0};
    // Each read blocks for 400 ms and returns 30 plus the query's funcNO, so funcNO 4 gives 34.
    double queryThermal(const QJsonObject &q) override
    {
        ++reads;
        QThread::msleep(400);
        return 30.0 + q.value("funcNO").toInt();
    }
    QString interfaceId() const override { return "slowthermal"; }
    int cameraKind() const override { return 2; }
    bool isOnline() const override { return true; }
};
}  // namespace

void TestCameraStation::thermalAnswersNeverWaitOnTheDevice()
{
    auto *cam = new SlowThermalCamera;
    CameraStation st(0, cam);
    st.setParamSources(&m_active, &m_edit);
    QVERIFY(st.thermal);
    // Queries go to a separate source that answers from the last readings without calling the
    // camera.
    CameraInterface *source = st.thermalSource();
    QVERIFY(source != cam);
    ThermalRegion region;
    region.step = 1;
    region.roi = 4;
    region.function = 9;
    st.setThermalRegions({region});
    const QJsonObject query{{"detect", 1}, {"funcNO", 4}};
    // Before any reading has been taken, the answer is 0.
    QCOMPARE(source->queryThermal(query), 0.0);  // nothing read yet
    st.pollFrame();                              // the poll asks for fresh readings
    QTRY_VERIFY_WITH_TIMEOUT(st.deviceThread()->busyMs() > 0, 2000);
    QElapsedTimer answer;
    answer.start();
    source->queryThermal(query);
    // The answer comes from the last readings while the 400 ms read is in progress.
    QVERIFY(answer.elapsed() < 50);  // the device is being read right now: no wait
    QVERIFY(settle(&st));
    QCOMPARE(source->queryThermal(query), 34.0);
    // Refreshes never pile up: many polls during a read make at most one more.
    const int before = cam->reads;
    for (int i = 0; i < 20; ++i)
        st.pollFrame();
    QVERIFY(st.deviceThread()->pending("thermal") <= 1);
    QVERIFY(settle(&st));
    // Twenty polls during a read add at most one queued refresh, so no more than two further reads
    // happen.
    QVERIFY(cam->reads - before <= 2);
}

QTEST_GUILESS_MAIN(TestCameraStation)
#include "tst_camerastation.moc"
