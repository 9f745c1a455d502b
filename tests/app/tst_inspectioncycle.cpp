// Scenarios of the inspection cycle against the real IO path: the controller drives a real
// ControlPort whose IO thread talks over a pty to the board simulator; cameras are scripted
// stations; records go to real files in a temporary folder. The cycle's own timers run on a
// virtual clock that the scenarios advance, so its delays take no wall time; the IO link runs in
// real time, and the board is waited for after every 10 ms of cycle time in which the wanted
// outputs changed.
#include "app/cyclerecords.h"
#include "app/inspectioncycle.h"
#include "app/machineio.h"
#include "app/operationrecord.h"
#include "base/language.h"
#include "base/texts.h"
#include "common/testworkdir.h"
#include "io/boardsimprocess.h"
#include "io/controlport.h"
#include "io/iothread.h"
#include "io/modbusserver.h"
#include "params/parammanager.h"
#include "recordreader.h"
#include "scriptedpanel.h"
#include "scriptedstation.h"
#include "virtualcycleclock.h"

#include <QSqlQuery>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

struct RecordingRecords : CycleRecords {
    QStringList calls;
    void saveFailImage(int c, int s, bool door) override
    {
        calls << QString("ng %1 %2%3").arg(c).arg(s).arg(door ? " door" : "");
    }
    void saveOkImage(int c, int s) override { calls << QString("ok %1 %2").arg(c).arg(s); }
    void recordStatistics(int c, int s, bool ok) override
    {
        calls << QString("stat %1 %2 %3").arg(c).arg(s).arg(ok ? "OK" : "NG");
    }
    void handOffImages(int c, int s, bool ok, bool ng) override
    {
        calls << QString("handoff %1 %2 %3 %4").arg(c).arg(s).arg(ok).arg(ng);
    }
    void updateFailImage(int c, int s, PictureState &state) override
    {
        calls << QString("update %1 %2 %3").arg(c).arg(s).arg(int(state));
        CycleRecords::updateFailImage(c, s, state);
    }
};

// The board's output bits of the named outputs.
constexpr int bit(Output o) { return 1 << index(o); }
enum Out {
    Clamp = bit(Output::ClampCut),
    Ejector = bit(Output::EjectorCut),
    Alarm = bit(Output::Alarm),
    Out4 = bit(Output::Out4),
    Out5 = bit(Output::Out5),
};

} // namespace

class TestInspectionCycle : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestWorkDir> m_dir;
    std::unique_ptr<BoardSimProcess> m_board;
    SysParam m_params;
    std::unique_ptr<ControlPort> m_port;
    std::unique_ptr<ModbusServer> m_modbus;
    std::unique_ptr<OperationRecord> m_record;
    ScriptedStation m_cam[2];
    ScriptedPanel m_panel;
    RecordingRecords m_records;
    std::unique_ptr<VirtualCycleClock> m_clock;
    std::unique_ptr<InspectionCycle> m_cycle;
    int m_inputs = 0;
    int m_cameraCount = 2;  // stations handed to the cycle (m_cam[0..])
    int m_settled = -1;  // the wanted output word the board was last seen driving

    // Parameters of a plain standard machine whose outputs are on when their bit is set.
    static SysParam baseParams()
    {
        SysParam p = initialSysParam();
        for (int32_t &v : p.outInitState)
            v = 0;
        p.prodDetectEnable = 1;
        p.defectEnable = 1;
        p.maxNgImages = 10;
        p.maxOkImages = 10;
        p.useStatistics = 1;
        p.alarmDuration = 5;
        p.motionCorrection = -1;
        return p;
    }

    void startCycle()
    {
        ParameterManager::instance()->deriveRunFlags(m_params);
        m_port.reset(new ControlPort(m_board->device(), &m_params));
        m_port->StartIOThread();
        m_port->ResetOutputs();
        m_port->PublishOutputs();
        ModbusServerConfig config;
        config.listenAddress = QStringLiteral("127.0.0.1");
        config.port = 0;
        m_modbus.reset(new ModbusServer(config));
        m_record.reset(new OperationRecord(m_dir->path()));
        m_record->open();
        InspectionCycle::Parts parts;
        parts.params = &m_params;
        parts.port = m_port.get();
        parts.stations = {&m_cam[0], &m_cam[1]};
        parts.stations.resize(m_cameraCount);
        parts.panel = &m_panel;
        parts.record = m_record.get();
        parts.modbus = m_modbus.get();
        parts.records = &m_records;
        parts.stepCount = m_params.machineType == 0 ? 2 : 4;
        parts.workDir = m_dir->path();
        parts.clock = m_clock.get();
        m_cycle.reset(new InspectionCycle(parts));
        m_panel.follow(m_cycle.get());
        connect(m_port->ioThread(), &IOThread::sigIOChange, m_cycle.get(),
                [this] { m_cycle->passTimer()->start(1); }, Qt::QueuedConnection);
        m_cycle->start();
        QVERIFY(m_board->waitForLine("^tx status", 3000));  // the link runs
        QTRY_COMPARE_WITH_TIMEOUT(m_port->ioThread()->inputWord(), m_inputs, 2000);
        advance(10);  // the first pass
    }

    // Cycle time: the cycle's timers fire as it passes; whenever the wanted outputs changed in a
    // slice of 10 ms, the board is given the (real) time to drive them.
    void advance(qint64 ms)
    {
        for (qint64 left = ms; left > 0; left -= 10) {
            m_clock->advance(std::min<qint64>(10, left));
            settle();
        }
    }
    // Advances in slices of stepMs until done() holds (at most maxMs); whether it held.
    bool advanceUntil(const std::function<bool()> &done, qint64 maxMs, qint64 stepMs = 10)
    {
        for (qint64 waited = 0; !done(); waited += stepMs) {
            if (waited >= maxMs)
                return false;
            m_clock->advance(stepMs);
            settle();
        }
        return true;
    }
    qint64 now() const { return m_clock->msecs(); }

    void settle()
    {
        if (!m_port)
            return;
        const int wanted = m_port->ioThread()->wantedOutputs() & 0x3FF;  // the board's ten outputs
        if (wanted == m_settled)
            return;
        QElapsedTimer t;
        t.start();
        while (boardOutputs() != wanted && t.elapsed() < 2000)
            QTest::qWait(1);
        if (boardOutputs() != wanted)
            qWarning("the board drives 0x%x, the cycle wants 0x%x", boardOutputs(), wanted);
        m_settled = wanted;
    }

    // The board's inputs; once the link runs, waits until the IO thread has them (and its
    // notification of the change has reached the cycle).
    void setInputs(int word)
    {
        m_inputs = word;
        m_board->send(QString("in 0x%1").arg(word, 3, 16, QChar('0')));
        if (!m_port)
            return;
        QElapsedTimer t;
        t.start();
        while (m_port->ioThread()->inputWord() != word && t.elapsed() < 2000)
            QTest::qWait(1);
        QTest::qWait(2);
    }
    void press(int input) { setInputs(m_inputs | (1 << input)); }
    void release(int input) { setInputs(m_inputs & ~(1 << input)); }
    void edge(int input)
    {
        press(input);
        advance(60);
        release(input);
    }

    // The outputs the board was last told to drive (it starts with all off).
    int boardOutputs()
    {
        const QStringList frames = m_board->matching("^rx set-outputs 0x");
        return frames.isEmpty() ? 0 : frames.last().section("0x", 1).toInt(nullptr, 16);
    }
    // The outputs the board drives once it has the word the cycle published last.
    int outputs()
    {
        settle();
        return boardOutputs();
    }
    // True when the board saw the outputs take this value at some moment since frame `from`.
    bool boardSaw(int value, int mask, int from = 0)
    {
        for (const QString &f : m_board->matching("^rx set-outputs 0x", from))
            if ((f.section("0x", 1).toInt(nullptr, 16) & mask) == value)
                return true;
        return false;
    }

    QStringList recordLines()
    {
        return recordRemarks(m_record.get());
    }

private slots:
    void init()
    {
        ParameterManager::instance()->setLanguage(1);
        m_dir.reset(new TestWorkDir);
        m_board.reset(new BoardSimProcess);
        QVERIFY(m_board->start());
        m_params = baseParams();
        m_clock.reset(new VirtualCycleClock);
        m_settled = -1;
        for (ScriptedStation &c : m_cam)
            c = ScriptedStation();
        m_panel = ScriptedPanel();
        m_records.calls.clear();
        m_inputs = 0;
        m_cameraCount = 2;
    }
    void cleanup()
    {
        m_cycle.reset();
        m_clock.reset();
        m_record.reset();
        m_modbus.reset();
        m_port.reset();
        m_board.reset();
        m_dir.reset();
    }

    // Input 1 with product 0.5 s and cavity 1.0 s: the cavity delay counts from the end of the
    // product delay.
    void cumulativeDelays()
    {
        m_params.trigInDelay[0] = 5;
        m_params.trigInDelay[1] = 10;
        startCycle();
        const qint64 start = now();
        edge(0);
        QVERIFY(m_cycle->stepTimerActive(0));
        QVERIFY(m_cycle->stepTimerActive(1));
        QVERIFY(m_cycle->state().countdown[0] <= 0.5 + 1e-9 && m_cycle->state().countdown[0] > 0.25);
        QVERIFY(m_cycle->state().countdown[1] <= 1.5 + 1e-9 && m_cycle->state().countdown[1] > 1.25);
        QCOMPARE(int(m_cycle->state().phase), 1);
        QCOMPARE(outputs() & (Clamp | Ejector), Clamp | Ejector);  // both cut at the cycle start
        QVERIFY(advanceUntil([&] { return m_cam[0].runs(0) == 1; }, 1000, 1));
        qInfo("product step %lld ms after the edge", now() - start);
        QVERIFY(now() - start >= 500 && now() - start <= 600);
        QCOMPARE(m_cam[0].runs(1), 0);
        QCOMPARE(outputs() & (Clamp | Ejector), int(Clamp));  // good product: ejector released
        QVERIFY(advanceUntil([&] { return m_cam[1].runs(1) == 1; }, 1500, 1));
        qInfo("mould step %lld ms after the edge", now() - start);
        QVERIFY(now() - start >= 1500 && now() - start <= 1600);
        QCOMPARE(outputs() & (Clamp | Ejector | Alarm), 0);  // good mould: clamping released
        QCOMPARE(m_cycle->counters().total, 1);
        QCOMPARE(m_cycle->counters().ng, 0);
        QCOMPARE(m_cycle->counters().cameraTotal[1], 1);
        QCOMPARE(m_modbus->readRegister(51), uint16_t(1));
        // On disk from the counter file's writer within moments.
        QTRY_COMPARE_WITH_TIMEOUT(m_dir->readFile("count.txt"), QByteArray("1 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 "), 2000);
        QVERIFY(m_records.calls.contains("stat 0 0 OK"));
        QVERIFY(m_records.calls.contains("handoff 0 1 1 0"));
    }

    void semiAutomaticWaitsForInput3()
    {
        m_params.trigInDelay[0] = 5;
        m_params.trigInDelay[1] = 10;
        m_params.semiAuto = 1;
        startCycle();
        edge(0);
        QVERIFY(advanceUntil([&] { return m_cam[0].runs(0) == 1; }, 1000));
        advance(1500);
        QCOMPARE(m_cam[0].runs(1), 0);
        QVERIFY(!m_cycle->stepTimerActive(1));
        const qint64 input3 = now();
        edge(2);
        QVERIFY(m_cycle->stepTimerActive(1));
        QVERIFY(m_cycle->state().countdown[1] <= 1.0 + 1e-9 && m_cycle->state().countdown[1] > 0.75);
        QVERIFY(advanceUntil([&] { return m_cam[0].runs(1) == 1; }, 1500, 1));
        QVERIFY(now() - input3 >= 1000 && now() - input3 <= 1100);
    }

    void debounce_data()
    {
        QTest::addColumn<int>("pulseMs");
        QTest::addColumn<int>("runs");
        QTest::addRow("short pulse") << 80 << 0;
        QTest::addRow("just too short") << 290 << 0;
        QTest::addRow("long pulse") << 700 << 1;
    }
    void debounce()
    {
        QFETCH(int, pulseMs);
        QFETCH(int, runs);
        m_params.debounceTime = 3;
        startCycle();
        press(0);
        advance(pulseMs);
        release(0);
        advance(900);
        QCOMPARE(m_cam[0].runs(0), runs);
        QCOMPARE(m_cam[0].runs(1), runs);
    }

    void edgeDuringCountdownIsLost()
    {
        m_params.trigInDelay[0] = 5;
        m_params.trigInDelay[1] = 5;
        startCycle();
        edge(0);
        QVERIFY(m_cycle->stepTimerActive(1));
        edge(0);  // a second mould-open during the countdown
        QVERIFY(advanceUntil([&] { return m_cam[0].runs(1) == 1; }, 2000));
        advance(1500);
        QCOMPARE(m_cam[0].runs(0), 1);
        QCOMPARE(m_cam[0].runs(1), 1);
        QCOMPARE(m_cycle->counters().total, 1);
    }

    void delayZeroRunsInTheSamePass()
    {
        m_params.preCut = 3;
        startCycle();
        press(0);
        QVERIFY(advanceUntil([&] { return m_cam[0].runs(1) == 1; }, 200, 1));
        QCOMPARE(m_cam[0].runs(0), 1);
        QVERIFY(!m_cycle->stepTimerActive(0) && !m_cycle->stepTimerActive(1));
        QCOMPARE(outputs() & (Clamp | Ejector | Alarm), 0);
        QCOMPARE(m_cycle->counters().total, 1);
    }

    void preCutCutsClampingBeforeTheMouldStep()
    {
        m_params.prodDetectEnable = 0;
        m_params.trigInDelay[1] = 10;
        m_params.preCut = 3;
        startCycle();
        edge(0);
        QVERIFY(m_cycle->stepTimerActive(1));
        QCOMPARE(outputs() & Clamp, 0);  // no cut at the cycle start with pre-cut
        QVERIFY(advanceUntil([&] { return m_port->OutputBit(0); }, 2000, 1));
        QVERIFY(m_cycle->state().countdown[1] <= 0.31);
        QCOMPARE(outputs() & Clamp, int(Clamp));  // the board drives the pre-cut
        QCOMPARE(m_cam[0].runs(1), 0);
        QVERIFY(advanceUntil([&] { return m_cam[0].runs(1) == 1; }, 2000));
        QCOMPARE(outputs() & Clamp, 0);
    }

    void cameraUnpluggedAndBack()
    {
        startCycle();
        m_cam[1].isConnected = false;
        QVERIFY(advanceUntil([&] { return m_panel.current == Text(Texts::CameraUnavailable); }, 200));
        QVERIFY(!m_cycle->state().camerasOk);
        QCOMPARE(outputs() & Clamp, int(Clamp));
        m_cam[1].isConnected = true;
        QVERIFY(advanceUntil([&] { return m_cycle->state().camerasOk; }, 600));  // passes every 500 ms
        QVERIFY(m_panel.current.isEmpty());
        const qint64 back = now();
        QCOMPARE(m_cam[0].maintenanceCalls, 0);
        QVERIFY(advanceUntil([&] { return m_cam[0].maintenanceCalls == 1; }, 8000));
        qInfo("camera maintenance %lld ms after the camera came back", now() - back);
        QVERIFY(now() - back >= 4800 && now() - back <= 5000);  // the 50th pass since the loss
    }

    void mouldRecheck_data()
    {
        QTest::addColumn<int>("budget");
        QTest::addColumn<int>("ngRuns");
        QTest::addColumn<int>("expectedRuns");
        QTest::addColumn<bool>("stops");
        QTest::addRow("OK on the first re-detection") << 2 << 1 << 2 << false;
        QTest::addRow("budget spent") << 2 << 3 << 3 << true;
        QTest::addRow("no re-detection") << 0 << 1 << 1 << true;
    }
    void mouldRecheck()
    {
        QFETCH(int, budget);
        QFETCH(int, ngRuns);
        QFETCH(int, expectedRuns);
        QFETCH(bool, stops);
        m_params.moldRecheckTimes = budget;
        for (int i = 0; i < ngRuns; ++i)
            m_cam[0].queue[1] << StepResult::Ng();
        startCycle();
        const int from = m_board->lineCount();
        press(0);
        // One re-detection per pass.
        QVERIFY(advanceUntil([&] { return m_cam[0].runs(1) == expectedRuns; }, 100 * expectedRuns + 100));
        advance(400);
        QCOMPARE(m_cam[0].runs(1), expectedRuns);
        QCOMPARE(int(m_cycle->state().detection), stops ? 3 : 1);
        QCOMPARE(int(m_cycle->state().screen) == 2, stops);
        QCOMPARE(m_modbus->readRegister(1), uint16_t(stops ? 2 : 0));
        QCOMPARE(m_modbus->readRegister(150), uint16_t(stops ? 2 : 1));
        QCOMPARE(m_modbus->readRegister(153), uint16_t(stops ? 2 : 1));
        QCOMPARE(m_modbus->readRegister(156), uint16_t(1));
        QCOMPARE(m_cycle->counters().total, 1);
        QCOMPARE(m_cycle->counters().ng, stops ? 1 : 0);
        QCOMPARE(m_cycle->counters().cameraNg[0], stops ? 1 : 0);
        if (stops) {
            QCOMPARE(outputs() & (Clamp | Alarm), Clamp | Alarm);
            QVERIFY(recordLines().contains("Camera 1Alarm"));
            QCOMPARE(m_cam[0].log.count("ring 1"), 1);
            QVERIFY(m_records.calls.contains("ng 0 1"));
            QVERIFY(m_records.calls.contains("stat 0 1 NG"));
            QCOMPARE(int(m_cycle->state().picture(0, 1)), 3);
        } else {
            QCOMPARE(outputs() & (Clamp | Alarm), 0);
            QVERIFY(!boardSaw(Alarm, Alarm, from));
            QCOMPARE(m_cam[0].log.count("ring 1"), 0);
            QVERIFY(m_records.calls.contains("stat 0 1 OK"));
        }
    }

    // After an NG stop the closing safety door re-detects; an OK clears the alarm.
    void doorClosingRedetectsAfterNg()
    {
        m_cam[0].queue[1] << StepResult::Ng();
        setInputs(0x002);  // door closed
        startCycle();
        advance(300);  // the door's first edge is handled before the cycle
        press(0);
        QVERIFY(advanceUntil([&] { return int(m_cycle->state().screen) == 2; }, 500));
        QCOMPARE(outputs() & (Clamp | Alarm), Clamp | Alarm);
        release(1);  // door opens: the alarm is lifted
        advance(100);
        QCOMPARE(outputs() & Alarm, 0);
        QCOMPARE(int(m_cycle->state().screen), 2);
        press(1);  // door closes: re-detection, this time OK
        QVERIFY(advanceUntil([&] { return int(m_cycle->state().screen) != 2; }, 500));
        QVERIFY(advanceUntil([&] { return int(m_cycle->state().screen) == 0; }, 2500));  // after the result display
        QCOMPARE(int(m_cycle->state().detection), 1);
        QCOMPARE(m_modbus->readRegister(1), uint16_t(0));
        QCOMPARE(outputs() & (Clamp | Alarm), 0);
        // The stored NG picture notes the OK re-detection; both pictures go to the saver.
        QVERIFY(m_records.calls.contains("update 0 1 7"));
        QVERIFY(m_records.calls.contains("update 0 1 8"));
        QVERIFY(m_records.calls.contains("handoff 0 1 1 1"));
        QCOMPARE(int(m_cycle->state().picture(0, 1)), 0);
        QCOMPARE(m_cycle->counters().ng, 1);  // the re-detection after the stop is not counted
        QCOMPARE(m_cycle->counters().total, 1);
    }

    void continuousCollection()
    {
        m_params.continuousTimedDetect = 1;
        m_params.trigInDelay[0] = 2;
        m_params.trigInDelay[1] = 2;
        startCycle();
        QVERIFY(advanceUntil([&] { return m_cam[0].runs(1) >= 2; }, 5000));
        QVERIFY(m_cycle->counters().total >= 2);
    }

    void manualTrigger()
    {
        startCycle();
        m_cycle->SlotManualTrig(1);
        QCOMPARE(m_cam[0].softTriggers, 1);
        QVERIFY(advanceUntil([&] { return m_cam[0].runs(1) == 1; }, 200));
        QCOMPARE(m_cam[1].runs(1), 1);
        QCOMPARE(m_cycle->counters().total, 0);  // a manual step is not counted
        QVERIFY(!m_cycle->state().manualRun);

        // A manual NG stops the machine but is still not counted.
        m_cam[1].queue[0] << StepResult::Ng();
        m_cycle->SlotManualTrig(0);
        QVERIFY(advanceUntil([&] { return int(m_cycle->state().screen) == 2; }, 200));
        QCOMPARE(outputs() & (Clamp | Ejector | Alarm), Clamp | Ejector | Alarm);
        QCOMPARE(m_cycle->counters().total, 0);
        QCOMPARE(m_cycle->counters().ng, 0);
    }

    void manualProductWithoutProductDetection()
    {
        m_params.prodDetectEnable = 0;
        startCycle();
        m_cycle->SlotManualTrig(0);
        QCOMPARE(m_panel.messages.size(), 1);
        QCOMPARE(m_cam[0].softTriggers, 0);
        advance(300);
        QCOMPARE(m_cam[0].runs(0), 0);
    }

    void okNgPulseOutputs_data()
    {
        QTest::addColumn<bool>("ng");
        QTest::addColumn<int>("pulse");
        QTest::addRow("NG") << true << int(Clamp | Alarm);
        QTest::addRow("OK") << false << int(Ejector);
    }
    void okNgPulseOutputs()
    {
        QFETCH(bool, ng);
        QFETCH(int, pulse);
        m_params.okNgPulseOutputs = 1;
        m_params.clampPulse = 5;
        m_params.prodDetectEnable = 0;
        m_params.moldRecheckTimes = 3;  // not used in pulse mode
        if (ng)
            m_cam[0].queue[1] << StepResult::Ng();
        startCycle();
        const int from = m_board->lineCount();
        press(0);
        QVERIFY(advanceUntil([&] { return m_cam[0].runs(1) == 1; }, 200, 1));
        QCOMPARE(outputs() & (Clamp | Ejector | Alarm), pulse);
        advance(480);
        QCOMPARE(outputs() & (Clamp | Ejector | Alarm), pulse);
        advance(40);  // the pulse lasts 0.5 s
        QCOMPARE(outputs() & (Clamp | Ejector | Alarm), 0);
        QVERIFY(!boardSaw(Clamp, Clamp, from) || ng);  // no cut at the cycle start in pulse mode
        QCOMPARE(int(m_cycle->state().detection), 1);
        QCOMPARE(m_cam[0].runs(1), 1);
        QCOMPARE(m_cycle->counters().ng, ng ? 1 : 0);
        if (ng)
            QVERIFY(m_records.calls.contains("handoff 0 1 0 1"));  // NG picture in pulse mode
    }

    void fixedTimeClampAfterGoodMould()
    {
        m_params.cutClampAfterMoldOk = 1;
        m_params.clampPulse = 20;
        startCycle();
        QCOMPARE(outputs() & Clamp, int(Clamp));  // cut from the start in this mode
        press(0);
        QVERIFY(advanceUntil([&] { return m_cam[0].runs(1) == 1; }, 200, 1));
        const qint64 verdict = now();
        QCOMPARE(outputs() & Clamp, 0);
        QVERIFY(advanceUntil([&] { return (outputs() & Clamp) != 0; }, 5000, 1));
        QVERIFY(qAbs(now() - verdict - 2000) <= 1);  // allowed for the pulse, then cut again
    }

    void productNgPulsesRegionOutputs()
    {
        m_params.ejectorPulseOnProdNg = 1;
        m_params.ejectorPulse = 5;
        m_params.trigInDelay[1] = 10;  // the mould step comes after the pulse
        StepResult r = StepResult::Ng();
        r.failedRegionOutputs = {2, 3};  // outputs 4 and 5
        m_cam[1].queue[0] << r;
        startCycle();
        press(0);
        QVERIFY(advanceUntil([&] { return m_cam[1].runs(0) == 1; }, 200, 1));
        QCOMPARE(outputs() & (Ejector | Out4 | Out5 | Alarm), Ejector | Out4 | Out5);
        advance(510);
        QCOMPARE(outputs() & (Ejector | Out4 | Out5 | Alarm), 0);
        QCOMPARE(int(m_cycle->state().detection), 1);
        QCOMPARE(int(m_cycle->state().screen) == 2, false);
        QVERIFY(advanceUntil([&] { return m_cam[1].runs(1) == 1; }, 1000));
    }

    void temperatureAlarmWithoutStop()
    {
        m_params.tempAlarmNoStop = 1;
        m_params.alarmDuration = 5;
        m_params.prodDetectEnable = 0;
        m_cam[0].queue[1] << StepResult::TempNg(false);
        startCycle();
        press(0);
        QVERIFY(advanceUntil([&] { return m_cam[0].runs(1) == 1; }, 200, 1));
        QCOMPARE(outputs() & Alarm, int(Alarm));
        advance(510);
        QCOMPARE(outputs() & Alarm, 0);
        QCOMPARE(int(m_cycle->state().detection), 1);
        QCOMPARE(m_modbus->readRegister(150), uint16_t(1));
        QCOMPARE(m_modbus->readRegister(152), uint16_t(2));
        QCOMPARE(m_modbus->readRegister(155), uint16_t(2));
        QCOMPARE(m_modbus->readRegister(158), uint16_t(1));
    }

    // Registers 200 + 2k hold the temperatures of the last step, in measuring order.
    void temperatureRegisters()
    {
        m_params.prodDetectEnable = 0;
        StepResult hot;
        hot.temperatures = {70000.4, -12.6};
        StepResult warm;
        warm.temperatures = {41.0};
        m_cam[0].queue[1] << hot << StepResult();
        m_cam[1].queue[1] << StepResult() << warm;
        startCycle();
        press(0);
        QVERIFY(advanceUntil([&] { return m_cam[0].runs(1) == 1; }, 200));
        QCOMPARE(m_modbus->readRegister(200), uint16_t(1));       // 70000 = 0x00011170
        QCOMPARE(m_modbus->readRegister(201), uint16_t(0x1170));
        QCOMPARE(m_modbus->readRegister(202), uint16_t(0xFFFF));  // -13
        QCOMPARE(m_modbus->readRegister(203), uint16_t(0xFFF3));
        release(0);
        advance(300);
        press(0);
        QVERIFY(advanceUntil([&] { return m_cam[0].runs(1) == 2; }, 200));
        QCOMPARE(m_modbus->readRegister(201), uint16_t(41));
        QCOMPARE(m_modbus->readRegister(202), uint16_t(0));  // the longer list of before is gone
        QCOMPARE(m_modbus->readRegister(203), uint16_t(0));
    }

    void dontDetectNeedsTheDoorOpened()
    {
        m_params.safetyDoorClearsAlarm = 1;
        m_cam[0].queue[1] << StepResult::Ng();
        setInputs(0x002);
        startCycle();
        advance(300);
        press(0);
        QVERIFY(advanceUntil([&] { return int(m_cycle->state().screen) == 2; }, 500));
        QCOMPARE(m_cycle->state().shownCamera, 2);
        m_cycle->SlotNoCheckCur();
        QCOMPARE(m_panel.current, Text(Texts::OpenDoorToLift));
        QVERIFY(m_panel.questions.isEmpty());
        QCOMPARE(int(m_cycle->state().screen), 2);
        QCOMPARE(int(m_cycle->state().picture(0, 1)), 3);

        release(1);  // the door opens
        QVERIFY(advanceUntil([&] { return m_port->doorReleased(); }, 200));
        m_cycle->SlotNoCheckCur();
        QCOMPARE(m_panel.questions, QStringList{Text(Texts::NoDetectAllQuestion)});
        QCOMPARE(int(m_cycle->state().screen), 1);  // the alarm view is left; the verdict is shown
        QCOMPARE(int(m_cycle->state().detection), 1);
        QVERIFY(recordLines().contains(Text(Texts::AllCamerasNoDetect)));
        QVERIFY(m_records.calls.contains("update 0 1 4"));  // noted "don't detect"
        QVERIFY(m_records.calls.contains("handoff 0 1 0 1"));
        QCOMPARE(m_cycle->counters().ng, 1);
        QCOMPARE(outputs() & (Clamp | Alarm), 0);
    }

    void dontDetectOneCamera()
    {
        m_cam[0].queue[1] << StepResult::Ng() << StepResult::Ng();
        startCycle();
        press(0);
        QVERIFY(advanceUntil([&] { return int(m_cycle->state().screen) == 2; }, 500));
        m_cycle->showCamera(1);  // the OK camera is shown
        m_cycle->SlotNoCheckCur();
        QCOMPARE(m_panel.current, Text(Texts::SwitchToAlarmCamera));
        m_cycle->showCamera(0);
        m_cycle->SlotNoCheckCur();
        QVERIFY(m_cam[0].dontDetect[1]);
        QCOMPARE(m_cam[0].runs(1), 1);  // not re-run: marked don't-detect
        QCOMPARE(m_cam[1].runs(1), 2);
        QCOMPARE(int(m_cycle->state().screen), 1);
        QVERIFY(recordLines().contains("Camera 1 do not detect the mold"));
    }

    // One camera, its selector on "all cameras" in the NG alarm view: "Add As Template" acts on
    // that camera (there is no second one to index).
    void addTemplateWithOneCamera()
    {
        m_cameraCount = 1;
        m_params.maxTemplates = 10;
        m_params.pswAddTemplate = 0;
        m_cam[0].queue[1] << StepResult::Ng();
        startCycle();
        press(0);
        QVERIFY(advanceUntil([&] { return m_cycle->state().screen == ScreenMode::NgAlarm; }, 500));
        m_cycle->showCamera(1);
        QCOMPARE(m_cycle->state().shownCamera, 1);
        m_cycle->SlotAddTemp();
        QCOMPARE(m_panel.questions, QStringList{Text(Texts::AddTemplateQuestion)});
        QVERIFY(m_cam[0].log.contains("add template 1"));
        QVERIFY(recordLines().contains(Text(Texts::TemplateAdded).arg(1)));
        QCOMPARE(m_cam[0].runs(1), 2);  // re-detected: the new template judges the mould good
        QVERIFY(m_cycle->state().screen != ScreenMode::NgAlarm);
    }

    void stopNeedsLoginWhenProtected()
    {
        m_params.isPswUsed = 1;
        ParameterManager::setOperatorPassword(m_params, "4321");
        m_params.stopClampOnStop = 1;
        startCycle();
        m_cycle->SlotStartStop();  // cancelled password box
        QCOMPARE(int(m_cycle->state().detection), 1);
        m_panel.passwords = QStringList{"0000", "4321"};
        m_cycle->SlotStartStop();  // wrong, then right
        QCOMPARE(m_panel.passwordBoxes, 3);
        QCOMPARE(m_cycle->loginLevel(), 1);
        QCOMPARE(int(m_cycle->state().detection), 3);
        QCOMPARE(m_modbus->readRegister(0), uint16_t(0));
        QCOMPARE(outputs() & Clamp, int(Clamp));
        press(0);  // stopped: no cycle
        advance(400);
        QCOMPARE(m_cam[0].runs(1), 0);
        m_cycle->SlotStartStop();
        QCOMPARE(int(m_cycle->state().detection), 1);
        QCOMPARE(m_modbus->readRegister(0), uint16_t(1));
        const QStringList lines = recordLines();
        QVERIFY(lines.contains(QString::fromUtf8("手动设置停止检测")));
        QVERIFY(lines.contains(QString::fromUtf8("手动设置开始检测")));
    }

    void noInputWatchdog()
    {
        m_params.inputTime = 1;
        m_params.trigInDelay[1] = 1;
        startCycle();
        const qint64 start = now();
        edge(0);
        QVERIFY(advanceUntil([&] { return m_cam[0].runs(1) == 1; }, 500));
        QVERIFY(advanceUntil([&] { return m_cycle->state().noInput; }, 3000, 1));
        QVERIFY(now() - start >= 1000 && now() - start <= 1100);  // I-Time 1 s after the cycle start
        QCOMPARE(m_panel.current, Text(Texts::NoInputSignal));
        QCOMPARE(outputs() & Clamp, int(Clamp));
        QVERIFY(recordLines().contains(Text(Texts::NoInputSignal)));
        edge(0);  // the next cycle hides it
        QVERIFY(advanceUntil([&] { return !m_cycle->state().noInput; }, 200));
        QVERIFY(m_panel.current.isEmpty());
    }

    void retrainSamplesEveryEnabledStep()
    {
        startCycle();
        m_cycle->SlotReTrain();
        QCOMPARE(int(m_cycle->state().detection), 2);
        QVERIFY(m_cam[0].log.contains("delete templates"));
        press(0);
        QVERIFY(advanceUntil([&] { return m_cam[1].log.count("template 1") == 1; }, 200));
        QCOMPARE(m_cam[0].log.count("template 0"), 1);
        QCOMPARE(m_cam[0].runs(1), 0);  // sampling, not detecting
        // All sampled: clamping stays cut and the region editor opens, verdicts suspended.
        QCOMPARE(int(m_cycle->state().detection), 2);
        QCOMPARE(int(m_cycle->state().screen), 3);
        QVERIFY(m_cycle->state().verdictsSuspended);
        QVERIFY(m_panel.modes.contains(ScreenMode::Editing));
        QCOMPARE(outputs() & Clamp, int(Clamp));
        QVERIFY(recordLines().contains(Text(Texts::ResamplingTemplate)));
        m_cycle->BackTrain();  // leaving the editor
        const qint64 left = now();
        QCOMPARE(int(m_cycle->state().detection), 1);
        QCOMPARE(outputs() & Clamp, 0);
        QVERIFY(advanceUntil([&] { return m_cam[0].log.count("reload 1") == 1; }, 4000));
        QVERIFY(now() - left >= 2000);  // after the result display
    }

    void clearCountAndGroupSwitch()
    {
        m_dir->writeFile("count.txt", "3 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 70000 5 ");
        startCycle();
        QCOMPARE(m_cycle->counters().total, 70000);
        m_cycle->SlotClearCount();
        QCOMPARE(m_cycle->counters().total, 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_dir->readFile("count.txt"), QByteArray("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "), 2000);
        QVERIFY(recordLines().contains("The count has been cleared"));

        QDir(m_dir->path()).mkpath("paraGroup/mouldB/cammer11");
        m_dir->writeFile("paraGroup/mouldB/marker.txt", "B");
        QDir(m_dir->path()).mkpath("cammer12");
        QSignalSpy restart(m_cycle.get(), &InspectionCycle::sigRestartRequested);
        m_cycle->SlotChangeParamGroup(0);  // same index: nothing
        QCOMPARE(restart.count(), 0);
        m_cycle->SlotChangeParamGroup(1);  // "default", "mouldB"
        QCOMPARE(restart.count(), 1);
        QCOMPARE(m_dir->readFile("marker.txt"), QByteArray("B"));
        QVERIFY(!QDir(m_dir->path("cammer12")).exists());
        QVERIFY(QDir(m_dir->path("cammer11")).exists());
        QCOMPARE(m_params.paramGroupIndex, 1);
    }
};

QTEST_GUILESS_MAIN(TestInspectionCycle)
#include "tst_inspectioncycle.moc"
