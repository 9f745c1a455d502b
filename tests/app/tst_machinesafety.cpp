// Machine safety through the monitor as it starts: no path from doubt to "clamping allowed".
// The monitor runs in-process on the demo set-up (two simulated cameras judge the mould), the
// IO board is tools/board-sim on a real pty, the Modbus status register is read by an
// independent client over 127.0.0.1.
#include "app/endsequence.h"
#include "params/parammanager.h"
#include "app/monitorstatus.h"
#include "base/texts.h"
#include "io/iothread.h"
#include "io/modbuscommands.h"
#include "io/modbusserver.h"
#include "monitorscenario.h"
#include "app/recordstores.h"
#include "records/resultstatistics.h"

#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <sys/stat.h>

class TestMachineSafety : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ParameterManager::instance()->setLanguage(1); }

    // At a start (after a crash with the mould open or closed, or a restart) the board is told
    // clamping cut first, and it stays cut until a mould step judges OK.
    void startCutsClampingUntilAMouldVerdict_data()
    {
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<bool>("mouldOpen");
        QTest::addRow("board allowing, mould closed") << true << false;
        QTest::addRow("board allowing, mould open") << true << true;
        QTest::addRow("factory polarity, mould closed") << false << false;
    }
    void startCutsClampingUntilAMouldVerdict()
    {
        QFETCH(bool, inverted);
        QFETCH(bool, mouldOpen);
        MonitorScenario m;
        QVERIFY(m.prepare());
        if (mouldOpen)
            m.press(MonitorScenario::MouldOpen);
        QVERIFY(m.start(inverted ? MonitorScenario::invertedPolarity : std::function<void(SysParam &)>()));

        QVERIFY(m.board.waitForLine("^rx set-outputs", 3000));
        const int first = m.lastSetOutputs() >= 0 ? m.board.indexOf("^rx set-outputs") : -1;
        QVERIFY(first >= 0);
        const int firstWord = m.board.lines()[first].section("0x", 1).toInt(nullptr, 16);
        QVERIFY2(m.isOn(firstWord, 0), qPrintable(m.board.lines()[first]));
        qInfo("first outputs the board is told after the start: 0x%03x (clamping %s, alarm %s)", firstWord,
              m.isOn(firstWord, 0) ? "cut" : "allowed", m.isOn(firstWord, 2) ? "on" : "off");
        QVERIFY(m.waitOutputs(true));
        QVERIFY(m.core->port()->clampHeld());

        // Well past the start, with the mould open waiting for its inspection: still cut.
        QTest::qWait(1200);
        QCOMPARE(m.cycle()->counters().total, 0);
        QVERIFY(!m.clampingAllowedSince(0));

        if (!mouldOpen)
            QVERIFY(m.mouldCycle());
        // A mould step judged OK (with the mould open, the inspection of the open mould).
        QVERIFY(m.waitOutputs(false, -1, 4000));
        QCOMPARE(m.cycle()->counters().total, 1);
        QVERIFY(!m.core->port()->clampHeld());
    }

    // A stalled cycle: the IO thread itself cuts clamping and switches the alarm on; when the
    // cycle is back it records the stall, and clamping stays cut until a mould step judges OK.
    void stalledCycleCutsClampingFromTheIoThread()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        QVERIFY(m.allowClamping());

        const double seconds = m.stallUntilFailSafe(3000);  // the GUI thread (the cycle's) stalls
        QVERIFY2(seconds >= 0, "no clamping cut while the cycle stalled");
        qInfo("stalled heartbeat -> clamping cut and alarm frame after %.0f ms", seconds * 1000);
        QVERIFY2(seconds > 1.8 && seconds < 2.5, qPrintable(QString::number(seconds)));

        // Back: recorded, clamping held, the alarm off again.
        QTRY_COMPARE_WITH_TIMEOUT(m.recordCount(Text(Texts::CycleStalled)), 1, 2000);
        QVERIFY(m.waitOutputs(true, 0));
        QVERIFY(m.core->port()->clampHeld());
        QTest::qWait(500);
        QVERIFY(m.clampingCut());
        QVERIFY(m.mouldCycle());
        QVERIFY(m.waitOutputs(false));
    }

    // A board that stops answering, garbles its replies, is unplugged, or stops applying the
    // outputs: recorded, shown, in the status register; clamping cut and the alarm on meanwhile,
    // and after the cure clamping stays cut until a mould step judges OK.
    void boardFault_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cure");
        QTest::addColumn<int>("bit");
        QTest::addRow("silent") << "mute" << "unmute" << int(MonitorStatus::IoBoardSilent);
        QTest::addRow("garbled") << "corrupt 100000" << "corrupt 0" << int(MonitorStatus::IoBoardSilent);
        QTest::addRow("unplugged") << "quit" << "" << int(MonitorStatus::IoBoardSilent);
        QTest::addRow("not applying") << "stuck 0x3ff" << "unstuck" << int(MonitorStatus::IoBoardNotApplying);
    }
    void boardFault()
    {
        QFETCH(QString, fault);
        QFETCH(QString, cure);
        QFETCH(int, bit);
        const LangText &text =
            bit == MonitorStatus::IoBoardSilent ? Texts::IoBoardNotAnswering : Texts::IoBoardNotApplying;
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start(MonitorScenario::invertedPolarity));
        QVERIFY(m.allowClamping());
        QCOMPARE(m.readRegister(MonitorStatus::kRegister), 0);

        const int from = m.board.lineCount();
        QElapsedTimer t;
        t.start();
        m.board.send(fault);
        QTRY_COMPARE_WITH_TIMEOUT(m.recordCount(Text(text)), 1, 3000);
        qInfo("board %s -> record line after %lld ms", qPrintable(fault), t.elapsed());
        QVERIFY(t.elapsed() >= 900);
        QTRY_COMPARE(m.panel.current, Text(text));
        QTRY_COMPARE(m.readRegister(MonitorStatus::kRegister) & bit, bit);
        if (fault != "quit") {
            // Clamping cut and the alarm on, sent again and again.
            QTRY_VERIFY_WITH_TIMEOUT(m.failSafeFramesSince(from) >= 2, 2000);
            m.board.send(cure);
        } else {
            QTest::qWait(300);
            QVERIFY(m.board.start({"--link", m.dir.path("board-tty"), "--inputs", "0x002"}));
        }
        const int cured = m.board.lineCount();
        QTRY_COMPARE_WITH_TIMEOUT(m.recordCount(Text(Texts::IoBoardAnsweringAgain)), 1, 4000);
        QTRY_VERIFY(m.panel.current.isEmpty());
        QTRY_COMPARE(m.readRegister(MonitorStatus::kRegister),
                     int(MonitorStatus::ClampingHeld));  // the fault is over, clamping still held
        QVERIFY(m.waitOutputs(true, 0));
        QTest::qWait(500);
        QVERIFY(!m.clampingAllowedSince(cured));
        QVERIFY(m.mouldCycle());
        QVERIFY(m.waitOutputs(false));
        QTRY_COMPARE(m.readRegister(MonitorStatus::kRegister), 0);
    }

    // An NG stop is kept when it begins and comes back after a restart: clamping cut, the
    // alarm on, register 1, the NG view, a record line; only a re-detection clears it.
    void ngStopSurvivesARestart()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start(MonitorScenario::invertedPolarity));
        QVERIFY(m.allowClamping());
        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(int(m.cycle()->state().screen), 2, 2000);
        QVERIFY(m.waitOutputs(true, 1));
        // Kept at once, not at the end: a crash now keeps it too.
        QVERIFY(QFile::exists(m.dir.path("ngstop.txt")));

        m.stop();
        const int restart = m.board.lineCount();
        QVERIFY(m.start(MonitorScenario::invertedPolarity));
        QCOMPARE(int(m.cycle()->state().screen), 2);
        QCOMPARE(int(m.cycle()->state().detection), 3);
        QCOMPARE(m.core->modbus()->readRegister(1), uint16_t(2));
        QVERIFY(m.waitOutputs(true, 1));
        QCOMPARE(m.recordCount(Text(Texts::NgStopRestored).arg(Text(Texts::CameraNgPiece).arg(1) +
                                                                 Text(Texts::CameraNgPiece).arg(2).chopped(1) +
                                                                 Text(Texts::AlarmPiece))),
                 1);
        QTest::qWait(1500);
        QVERIFY(!m.clampingAllowedSince(restart));
        QCOMPARE(int(m.cycle()->state().screen), 2);

        // The door re-detects the mould: still a part in it, the stop stays.
        m.release(MonitorScenario::DoorClosed);
        QTest::qWait(400);
        m.press(MonitorScenario::DoorClosed);
        QTest::qWait(1000);
        QCOMPARE(int(m.cycle()->state().screen), 2);
        QVERIFY(QFile::exists(m.dir.path("ngstop.txt")));
        // Cleared: the next door cycle finds the mould empty.
        m.partLeft(false);
        m.release(MonitorScenario::DoorClosed);
        QTest::qWait(400);
        m.press(MonitorScenario::DoorClosed);
        QTRY_COMPARE_WITH_TIMEOUT(int(m.cycle()->state().screen), 0, 3000);
        QVERIFY(!QFile::exists(m.dir.path("ngstop.txt")));
        QCOMPARE(m.core->modbus()->readRegister(1), uint16_t(0));
        QVERIFY(m.waitOutputs(false, 0));
    }

    // Restarted during an NG stop, the part taken out meanwhile: the restored stop waits for a
    // real re-detection (the door closed at the start re-detects nothing), and the statistics
    // rows of the cycles after it are written whole.
    void restoredNgStopWaitsForARealRedetection()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        QVERIFY(m.allowClamping());
        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(int(m.cycle()->state().screen), 2, 2000);
        m.stop();
        m.partLeft(false);

        const QDateTime restarted = QDateTime::currentDateTime();
        QVERIFY(m.start());
        QTest::qWait(1500);
        QCOMPARE(int(m.cycle()->state().screen), 2);
        QCOMPARE(int(m.cycle()->state().detection), 3);
        QVERIFY(QFile::exists(m.dir.path("ngstop.txt")));
        QVERIFY(m.clampingCut());

        // The door opened and closed: re-detected, the mould is empty, the machine runs on.
        m.release(MonitorScenario::DoorClosed);
        QTest::qWait(400);
        m.press(MonitorScenario::DoorClosed);
        QTRY_COMPARE_WITH_TIMEOUT(int(m.cycle()->state().screen), 0, 3000);
        QVERIFY(m.waitOutputs(false));
        QVERIFY(m.mouldCycle());
        QVERIFY(m.mouldCycle());
        bool written = false;
        m.core->inCycle([&] { written = m.core->stores()->statistics()->waitForWrites(); });
        QVERIFY(written);
        QCOMPARE(m.cycle()->statusBits() & MonitorStatus::RecordsNotWriting, 0);
        int rows = -1, incomplete = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("statsReader"));
            db.setDatabaseName(m.dir.path("ResStatistics.db"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("select count(*), sum(roundstart is null or roundstart = '') from res_report "
                                          "where detectstart >= '%1'")
                               .arg(restarted.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))));
            QVERIFY(q.next());
            rows = q.value(0).toInt();
            incomplete = q.value(1).toInt();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("statsReader"));
        qInfo("statistics rows after the restart: %d, without their cycle's start: %d", rows, incomplete);
        QVERIFY(rows >= 2);  // the re-detection and the two mould cycles, each camera
        QCOMPARE(incomplete, 0);
    }

    // The cycle's thread frozen (under the stall limit) just as the mould opens: the IO link
    // cuts clamping on the opening itself, at once, and the board stays cut until the cycle is
    // back and has judged the mould.
    void mouldOpeningCutsClampingWhileTheCycleIsFrozen()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        QVERIFY(m.allowClamping());
        QVERIFY(!m.clampingCut());
        const int verdicts = m.verdicts();

        const int from = m.board.lineCount();
        // The cycle's thread frozen as the mould opens.
        m.freezeCycle(1500, [&m] { m.press(MonitorScenario::MouldOpen); });
        QVERIFY(m.board.waitForLine("^tx status in=", 2000, from));
        const QStringList lines = m.board.lines();
        int edge = -1;
        for (int i = from; i < lines.size() && edge < 0; ++i)
            if (lines[i].startsWith("tx status in=0x") && (lines[i].section("in=0x", 1).left(3).toInt(nullptr, 16) & 1))
                edge = i;
        QVERIFY2(edge >= 0, "the board never reported the mould open");
        int cutAt = -1;
        for (int i = edge; i < lines.size() && cutAt < 0; ++i)
            if (lines[i].startsWith("rx set-outputs 0x") && m.isOn(lines[i].section("0x", 1).toInt(nullptr, 16), 0))
                cutAt = i;
        QVERIFY2(cutAt >= 0, "clamping not cut as the mould opened");
        const double ms = (m.board.timeOf(cutAt) - m.board.timeOf(edge)) * 1000;
        qInfo("mould-open edge -> clamping cut frame after %.1f ms, the cycle frozen", ms);
        QVERIFY2(ms < 100, qPrintable(QString::number(ms)));

        // Back: clamping stays cut until the mould is judged, then it is allowed again.
        const int back = m.board.lineCount();
        QTRY_VERIFY_WITH_TIMEOUT(m.verdicts() > verdicts, 6000);
        m.release(MonitorScenario::MouldOpen);
        QVERIFY(m.waitOutputs(false));
        QVERIFY(m.core->port()->ioThread()->mouldOpenCutActive() == false);
        int firstAllowed = -1;
        const QStringList after = m.board.lines();
        for (int i = back; i < after.size() && firstAllowed < 0; ++i)
            if (after[i].startsWith("rx set-outputs 0x") && !m.isOn(after[i].section("0x", 1).toInt(nullptr, 16), 0))
                firstAllowed = i;
        QVERIFY(firstAllowed >= 0);
        QVERIFY(m.board.timeOf(firstAllowed) - m.board.timeOf(edge) > 1.0);  // not before the verdict
    }

    // A board whose replies come late: recorded and shown as a degraded link (register 3 bit 7),
    // and again when it is sound.
    void degradedLinkIsRecordedAndShown()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        QVERIFY(m.allowClamping());
        m.board.send("late 400");
        QTRY_COMPARE_WITH_TIMEOUT(m.recordCount(Text(Texts::IoLinkDegraded)), 1, 6000);
        QTRY_COMPARE(m.panel.current, Text(Texts::IoLinkDegraded));
        QTRY_VERIFY_WITH_TIMEOUT(m.readRegister(MonitorStatus::kRegister) & MonitorStatus::IoLinkDegraded, 3000);
        const IOThread::LinkQuality q = m.core->port()->ioThread()->linkQuality();
        qInfo("replies 400 ms late: %d late of %d in 10 s, worst %d ms", q.late, q.replies, q.worstLatencyMs);
        m.board.send("late 0");
        QTRY_COMPARE_WITH_TIMEOUT(m.recordCount(Text(Texts::IoLinkSoundAgain)), 1, 15000);
        QTRY_VERIFY(m.panel.current.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m.readRegister(MonitorStatus::kRegister) & MonitorStatus::IoLinkDegraded, 0, 3000);
    }

    // An NG stop the file cannot keep (a folder in the way) is recorded and shown, and written
    // again until it is kept; the machine stays stopped all along.
    void ngStopNotKeptIsWrittenAgain()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        QVERIFY(m.allowClamping());
        QVERIFY(QDir().mkpath(m.dir.path("ngstop.txt") + "/in-the-way"));
        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(int(m.cycle()->state().screen), 2, 2000);
        QVERIFY(m.waitOutputs(true, 1));
        QCOMPARE(m.recordCount(Text(Texts::NgStopNotKept)), 1);
        QTRY_COMPARE(m.panel.current, Text(Texts::NgStopNotKept));

        QVERIFY(QDir(m.dir.path("ngstop.txt")).removeRecursively());
        QTRY_COMPARE_WITH_TIMEOUT(m.recordCount(Text(Texts::NgStopKeptAgain)), 1, 3000);
        QVERIFY(m.panel.current.isEmpty());
        QFile kept(m.dir.path("ngstop.txt"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("1 3\n"));  // the mould step, cameras 1 and 2
        QCOMPARE(m.recordCount(Text(Texts::NgStopNotKept)), 1);
        QVERIFY(m.waitOutputs(true, 1));
    }

    // An unreadable stop file at a start (empty after a full disk, or a named pipe that would
    // block a read): an NG stop on every camera, recorded as such; the start does not wait.
    void unreadableNgStopFileStopsEveryCamera_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::addRow("empty") << false;
        QTest::addRow("named pipe") << true;
    }
    void unreadableNgStopFileStopsEveryCamera()
    {
        QFETCH(bool, pipe);
        MonitorScenario m;
        QVERIFY(m.prepare());
        if (pipe)
            QCOMPARE(::mkfifo(QFile::encodeName(m.dir.path("ngstop.txt")).constData(), 0600), 0);
        else
            m.dir.writeFile("ngstop.txt", QByteArray());
        QElapsedTimer started;
        started.start();
        QVERIFY(m.start());
        QVERIFY(started.elapsed() < 15000);
        QCOMPARE(int(m.cycle()->state().screen), 2);
        QCOMPARE(m.recordCount(Text(Texts::NgStopFileUnreadable)), 1);
        QCOMPARE(m.recordCount(Text(Texts::NgStopRestored).arg(Text(Texts::CameraNgPiece).arg(1) +
                                                                 Text(Texts::CameraNgPiece).arg(2).chopped(1) +
                                                                 Text(Texts::AlarmPiece))),
                 1);
        QVERIFY(m.waitOutputs(true, 1));
    }

    // A damaged PARAM.db: with a last good copy the real settings come back (and stop on a
    // part left in the mould); without one, detection stays stopped with clamping cut, the
    // alarm on and a message naming the file.
    void damagedSettings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("goodCopy");
        QTest::addRow("garbage, good copy") << QByteArray(4096, char(0xA5)) << true;
        QTest::addRow("zero length, no copy") << QByteArray() << false;
    }
    void damagedSettings()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, goodCopy);
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());  // a good load leaves the last good copy
        m.stop();
        QVERIFY(QFile::exists(m.dir.path("PARAM.db.lastgood")));
        if (!goodCopy)
            QVERIFY(QFile::remove(m.dir.path("PARAM.db.lastgood")));
        m.dir.writeFile("PARAM.db", content);

        QVERIFY(m.start(MonitorScenario::invertedPolarity));
        const QString file = QFileInfo(m.dir.path("PARAM.db")).absoluteFilePath();
        if (goodCopy) {
            QCOMPARE(m.recordCount(file), 1);
            QVERIFY(m.panel.messages.join('\n').contains(file));
            QCOMPARE(m.readRegister(MonitorStatus::kRegister) & MonitorStatus::ParamsRestored,
                     int(MonitorStatus::ParamsRestored));
            // Clamping waits for a setter's word on the restored settings; then the mould's regions
            // are back: a part left in the mould stops the machine.
            QVERIFY(m.mouldCycle());
            QVERIFY(m.clampingCut());
            QVERIFY(m.confirmRestoredSettings());
            QVERIFY(m.allowClamping());
            m.partLeft(true);
            QVERIFY(m.mouldCycle());
            QTRY_COMPARE_WITH_TIMEOUT(int(m.cycle()->state().screen), 2, 2000);
            QVERIFY(m.waitOutputs(true, 1));
            return;
        }
        QCOMPARE(m.recordCount(file), 1);
        QVERIFY(m.panel.current.contains(file));
        QCOMPARE(int(m.cycle()->state().detection), 3);
        QCOMPARE(m.core->modbus()->readRegister(0), uint16_t(0));
        QCOMPARE(m.readRegister(MonitorStatus::kRegister) & MonitorStatus::ParamsDamaged,
                 int(MonitorStatus::ParamsDamaged));
        QVERIFY(m.waitOutputs(true, 1));
        const int from = m.board.lineCount();
        m.pulse(MonitorScenario::MouldOpen);
        QTest::qWait(2500);
        QVERIFY(!m.clampingAllowedSince(from));
        QCOMPARE(QFileInfo(m.dir.path("PARAM.db")).size(), 0);  // kept as found
    }

    // An orderly end cuts clamping and waits (bounded) for the board to report it.
    void orderlyEndCutsClamping()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start(MonitorScenario::invertedPolarity));
        QVERIFY(m.allowClamping());
        QElapsedTimer t;
        t.start();
        QVERIFY(m.core->shutdown());
        qInfo("orderly end: clamping cut reported by the board after %lld ms", t.elapsed());
        QVERIFY(t.elapsed() <= MonitorCore::kExitEchoWaitMs + 50);
        QVERIFY(m.waitOutputs(true, -1, 100));
        // Without a board the wait is bounded.
        m.stop();
        QVERIFY(m.start(MonitorScenario::invertedPolarity));
        const int from = m.board.lineCount();
        m.board.send("mute");
        QVERIFY(m.board.waitForLine("^mute$", 2000, from));
        t.restart();
        QVERIFY(!m.core->shutdown());
        QVERIFY(t.elapsed() < MonitorCore::kExitEchoWaitMs + 100);
    }

    // Every end sequence of the monitor (exit, power-off, restart) cuts clamping on the board
    // before anything else.
    void endSequencesCutClamping_data()
    {
        QTest::addColumn<int>("kind");  // -1 exit
        QTest::addRow("exit") << -1;
        QTest::addRow("power-off") << int(EndSequence::Kind::PowerOff);
        QTest::addRow("restart") << int(EndSequence::Kind::Restart);
    }
    void endSequencesCutClamping()
    {
        QFETCH(int, kind);
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start(MonitorScenario::invertedPolarity));
        QVERIFY(m.allowClamping());
        EndHooks hooks = m.core->endHooks();
        bool cutBeforeRecord = false;
        const auto record = hooks.record;
        hooks.record = [&](const QString &line) {
            cutBeforeRecord = m.core->port()->clampHeld();
            record(line);
        };
        hooks.sleepMs = [](int) {};
        hooks.exitProgram = [](int) {};
        if (kind < 0)
            EndSequence::exitProgram(hooks, false);
        else
            EndSequence::shutDown(hooks, EndSequence::Kind(kind), QStringLiteral("test"));
        QVERIFY(cutBeforeRecord);
        QVERIFY(m.waitOutputs(true, -1, 100));  // reported by the board before the sequence went on
    }

    // With the product NG pulse outputs, the cycle start switches off the previous cycle's NG
    // pulse outputs but leaves clamping cut through the whole mould delay.
    void productPulseModesKeepClampingCutThroughTheMouldDelay_data()
    {
        QTest::addColumn<bool>("pulseOnProductNg");
        QTest::addRow("ejectorPulseOnProdNg") << true;
        QTest::addRow("cutEjectorOnProdAlarm") << false;
    }
    void productPulseModesKeepClampingCutThroughTheMouldDelay()
    {
        QFETCH(bool, pulseOnProductNg);
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start([pulseOnProductNg](SysParam &p) {
            MonitorScenario::invertedPolarity(p);
            p.prodDetectEnable = 1;
            (pulseOnProductNg ? p.ejectorPulseOnProdNg : p.cutEjectorOnProdAlarm) = 1;
        }));
        QVERIFY(m.allowClamping());
        m.press(MonitorScenario::MouldOpen);
        // Product at 0.5 s, mould at 1.5 s after the edge: sample the board in between.
        QVERIFY(m.waitOutputs(true, -1, 1000));
        int allowed = 0, samples = 0;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1100) {
            QTest::qWait(50);
            ++samples;
            allowed += m.clampingCut() ? 0 : 1;
        }
        QCOMPARE(allowed, 0);
        QVERIFY(samples >= 15);
        QVERIFY(m.waitOutputs(false, -1, 3000));  // the mould step judged OK
        m.release(MonitorScenario::MouldOpen);
    }

    // After a stop reached through automatic re-detection, the NG view still re-detects the
    // step that stopped the machine after the result display has ended, and the stop's NG
    // picture is saved when it is cleared.
    void ngViewRedetectsTheStepThatStopped()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start([](SysParam &p) { p.moldRecheckTimes = 1; }));
        QVERIFY(m.allowClamping());
        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(int(m.cycle()->state().screen), 2, 3000);
        QTest::qWait(2500);  // the result display of the re-detection ends
        QCOMPARE(m.cycle()->state().currentDetect, 1);

        // The part is still there: the door's re-detection judges the mould NG again.
        m.release(MonitorScenario::DoorClosed);
        QTest::qWait(400);
        m.press(MonitorScenario::DoorClosed);
        QTest::qWait(1200);
        QCOMPARE(int(m.cycle()->state().screen), 2);
        QVERIFY(m.clampingCut());

        m.partLeft(false);
        m.release(MonitorScenario::DoorClosed);
        QTest::qWait(400);
        m.press(MonitorScenario::DoorClosed);
        QTRY_COMPARE_WITH_TIMEOUT(int(m.cycle()->state().screen), 0, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(m.dir.path("alarmimage/camera1/detect2/NG")).entryList(QDir::Files).isEmpty(),
                                 5000);
    }

    // An independent client writes clear-counters as fast as the answers come back while the
    // safety door clears an NG stop: one command a second is taken, the rest are answered busy
    // and told in one record line; the cycle keeps its pace (its passes are timed, also without
    // the client for comparison), the one door edge re-detects the mould and clamping is allowed
    // after it.
    void commandFloodDuringAnNgStopKeepsTheDoorEdge_data()
    {
        QTest::addColumn<bool>("flood");
        QTest::addRow("no client") << false;
        QTest::addRow("clear-counters flood") << true;
    }
    void commandFloodDuringAnNgStopKeepsTheDoorEdge()
    {
        QFETCH(bool, flood);
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start(MonitorScenario::invertedPolarity));
        QVERIFY(m.allowClamping());
        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(int(m.cycle()->state().screen), 2, 3000);
        QVERIFY(m.waitOutputs(true, 1));

        // Every pass of the cycle, timed on the cycle's thread.
        QElapsedTimer clock;
        clock.start();
        QVector<qint64> passes;
        QMutex passesLock;
        const QMetaObject::Connection timing = connect(m.cycle()->object()->passTimer(), &CycleTimer::timeout, m.cycle()->object(), [&] {
            QMutexLocker lock(&passesLock);
            passes << clock.elapsed();
        }, Qt::DirectConnection);
        // The cycle runs on after this test's lists are gone: the timing ends with them.
        const auto stopTiming = qScopeGuard([&] { m.core->inCycle([&] { disconnect(timing); }); });
        auto longestGap = [&passes, &passesLock](qint64 from, qint64 to) {
            QMutexLocker lock(&passesLock);
            qint64 longest = 0;
            for (int i = 1; i < passes.size(); ++i)
                if (passes[i] >= from && passes[i - 1] <= to)
                    longest = qMax(longest, passes[i] - passes[i - 1]);
            return longest;
        };
        QTest::qWait(1000);
        const qint64 quietGap = longestGap(0, clock.elapsed());

        const QStringList linesBefore = m.recordLines();
        const double floodSeconds = 4.0;
        QProcess client;
        const ModbusCommands *commands = m.core->modbusCommands();
        if (flood) {
            client.start(qEnvironmentVariable("MM_SOURCE_DIR") + QStringLiteral("/tests/io/mbclient.py"),
                         {QStringLiteral("command-flood"), QString::number(m.core->modbus()->serverPort()),
                          QStringLiteral("127.0.0.1"), QString::number(ModbusCommands::kClearCountersAddress),
                          QString::number(floodSeconds)});
            QVERIFY(client.waitForStarted(5000));
            // Until the flood runs (its first command taken).
            QTRY_VERIFY_WITH_TIMEOUT(commands->commandsTaken() >= 1, 5000);
        }
        const qint64 from = clock.elapsed();
        // The door clears the stop with one edge: the part is gone.
        QTest::qWait(500);
        m.partLeft(false);
        m.release(MonitorScenario::DoorClosed);
        QTest::qWait(400);
        m.press(MonitorScenario::DoorClosed);
        QTRY_COMPARE_WITH_TIMEOUT(int(m.cycle()->state().screen), 0, 3000);
        QVERIFY(m.waitOutputs(false, 0, 3000));
        if (flood) {
            QVERIFY(client.state() != QProcess::NotRunning);  // all of it under the flood
            while (client.state() != QProcess::NotRunning && clock.elapsed() - from < 20000)
                QTest::qWait(10);
            QCOMPARE(client.exitStatus(), QProcess::NormalExit);
            QCOMPARE(client.exitCode(), 0);
        } else {
            QTest::qWait(500);
        }
        const qint64 to = clock.elapsed();
        QMap<QString, double> f;
        for (const QString &l : QString::fromUtf8(client.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            f.insert(l.section(' ', 0, 0), l.section(' ', 1, 1).toDouble());
        QTest::qWait(100);

        const qint64 gap = longestGap(from, to);
        const uint64_t taken = commands->commandsTaken();
        const uint64_t refused = commands->commandsRefused();
        // The minute ends: the refusals are told in one line.
        m.core->modbusCommands()->TimerReportRefused();
        const QStringList added = m.recordLines().mid(linesBefore.size());
        qInfo("%s: %.0f commands written in %.1f s, %llu taken, %llu refused (busy); longest pass gap %lld ms "
              "(%lld ms in the NG view before); %llu command batches on the cycle's thread, the longest %lld us "
              "(%lld us of the thread's processor time); %d record lines written",
              flood ? "clear-counters flood" : "no client", f.value("sent"), (to - from) / 1000.0,
              static_cast<unsigned long long>(taken), static_cast<unsigned long long>(refused), gap, quietGap,
              static_cast<unsigned long long>(commands->batchesHandled()), commands->longestHandlingUs(),
              commands->longestHandlingCpuUs(), int(added.size()));
        for (const QString &l : added)
            qInfo("  record: %s", qPrintable(l));

        // The cycle kept its pace: far from the stall cut of the IO link, nothing stalled.
        QVERIFY(passes.size() > 20);
        QVERIFY2(gap < m.core->port()->ioThread()->stallLimitMs(), qPrintable(QString::number(gap)));
        QCOMPARE(m.recordCount(Text(Texts::CycleStalled)), 0);
        // One line per command taken and one for the refusals.
        QCOMPARE(added.filter(Text(Texts::CountCleared)).size(), int(taken));
        QCOMPARE(added.filter(Text(Texts::ModbusCommandsRefused).arg(refused)).size(), flood ? 1 : 0);
        QVERIFY2(added.size() <= int(taken) + 3, qPrintable(added.join('\n')));
        QCOMPARE(commands->batchesHandled(), taken);
        if (!flood)
            return;
        QVERIFY(f.value("sent") >= 200);
        QCOMPARE(f.value("other"), 0.0);
        QCOMPARE(double(taken), f.value("ok"));
        QCOMPARE(double(refused), f.value("busy"));
        QVERIFY(taken >= 2 && taken <= uint64_t(floodSeconds) + 1);
        // Modbus work takes the cycle's thread for at most a millisecond per pass, under the flood
        // too: counted in the thread's processor time, so that a moment in which this shared
        // machine ran another program on the core is not taken for work (the wall time is printed).
        constexpr qint64 kMostModbusUsPerPass = 1000;
        QVERIFY2(commands->longestHandlingCpuUs() <= kMostModbusUsPerPass,
                 qPrintable(QStringLiteral("longest command batch on the cycle's thread %1 us of processor time")
                                .arg(commands->longestHandlingCpuUs())));
    }

    // Semi-automatic: in the NG view one edge of input 3 is one re-detection; without a
    // further edge, a mould found empty later does not clear the stop by itself.
    void semiAutomaticInput3RedetectsOncePerEdge()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start([](SysParam &p) { p.semiAuto = 1; }));
        m.partLeft(true);
        m.press(MonitorScenario::MouldOpen);
        // After the product step (edges during its countdown are dropped), the ejector is back.
        QTRY_VERIFY_WITH_TIMEOUT(m.cycle()->stepTimerActive(0), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!m.cycle()->stepTimerActive(0), 2000);
        m.pulse(MonitorScenario::EjectorBack);
        QTRY_COMPARE_WITH_TIMEOUT(int(m.cycle()->state().screen), 2, 4000);
        QCOMPARE(m.cycle()->state().currentDetect, 1);

        m.pulse(MonitorScenario::EjectorBack);  // re-detects once: still NG
        QTest::qWait(600);
        QCOMPARE(int(m.cycle()->state().screen), 2);
        m.partLeft(false);
        QTest::qWait(1500);
        QCOMPARE(int(m.cycle()->state().screen), 2);  // no edge, no re-detection
        m.pulse(MonitorScenario::EjectorBack);
        QTRY_COMPARE_WITH_TIMEOUT(int(m.cycle()->state().screen), 0, 3000);
        m.release(MonitorScenario::MouldOpen);
    }
};

QTEST_MAIN(TestMachineSafety)
#include "tst_machinesafety.moc"
