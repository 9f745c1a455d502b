#pragma once
// The monitor as the program builds it (start-up steps, then MonitorCore), in-process, on a
// demo working directory: two simulated cameras judge the mould step against learned templates
// (tools/demo-setup), the IO link talks over a real pty to tools/board-sim, records go to real
// files. A test plays the machine through board-sim's inputs and swaps the pictures the
// cameras replay to leave a part in the mould.
#include "app/cyclecommands.h"
#include "cycleprobe.h"
#include "app/inspectioncycle.h"
#include "app/monitorcore.h"
#include "app/operationrecord.h"
#include "app/startup.h"
#include "common/testworkdir.h"
#include "io/boardsimprocess.h"
#include "io/controlport.h"
#include "io/modbusserver.h"
#include "params/parammanager.h"
#include "params/sysparam.h"
#include "recordreader.h"
#include "scriptedpanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

class MonitorScenario {
public:
    // Machine inputs (bits of the input word).
    enum Input { MouldOpen = 0, DoorClosed = 1, EjectorBack = 2, Input4 = 3 };

    MonitorScenario()
    {
        m_oldCwd = QDir::currentPath();
        panel.answer = false;  // start-up questions (clear the camera serials?) get "no"
    }
    ~MonitorScenario()
    {
        stop();
        ParameterManager::resetForTests();
        QDir::setCurrent(m_oldCwd);
    }

    // Prepares the working directory once: demo pictures and regions, install.ini towards
    // board-sim (started here, inputs: safety door closed). extraIni is appended to install.ini.
    bool prepare(const QByteArray &extraIni = {})
    {
        QProcess setup;
        setup.start(TestWorkDir::binDir() + "/demo-setup", {dir.path(), dir.path("paraGroup/default")});
        if (!setup.waitForFinished(60000) || setup.exitCode() != 0)
            return false;
        if (!board.start({QStringLiteral("--link"), dir.path("board-tty"), QStringLiteral("--inputs"),
                          QStringLiteral("0x%1").arg(1 << DoorClosed, 3, 16, QChar('0'))}))
            return false;
        m_inputs = 1 << DoorClosed;
        dir.writeFile("install.ini", "[io]\nserialDevice=" + dir.path("board-tty").toUtf8() +
                                         "\n[modbus]\nport=0\nlistenAddress=127.0.0.1\n" + extraIni);
        return QDir::setCurrent(dir.path());  // the simulated cameras replay pictures from here
    }

    // Starts the monitor: the start-up steps, the settings changed by `tweak` as if stored, then
    // the main window's construction with the IO thread. Waits until the link runs.
    bool start(const std::function<void(SysParam &)> &tweak = {})
    {
        ParameterManager::resetForTests();
        Startup::run(QCoreApplication::instance(), dir.path());
        ParameterManager *pm = ParameterManager::instance();
        if (tweak) {
            tweak(*pm->activeParams);
            pm->deriveRunFlags(*pm->activeParams);
        }
        params = pm->activeParams;
        core = std::make_unique<MonitorCore>(window ? window : static_cast<OperatorPanel *>(&panel), dir.path());
        core->build();
        panel.follow(core->commands());
        // The start-up question of the simulated cameras is answered no; the questions a test
        // counts are those asked after it.
        startupQuestions = panel.questions;
        panel.questions.clear();
        m_linkFrom = board.lineCount();
        syncState();
        return board.waitForLine(QStringLiteral("^rx poll"), 5000);
    }

    // The state the window reads (CycleCommands::state()) caught up with the cycle: everything
    // the cycle published before now has arrived on this thread.
    void syncState()
    {
        core->inCycle([] {});
        QCoreApplication::processEvents();
    }

    // Ends the monitor as the program does (orderly: clamping cut first).
    void stop()
    {
        if (core) {
            core->shutdown();
            core.reset();
        }
    }

    // The password box's text through the window's door; waits for the cycle's answer.
    bool login(const QString &password)
    {
        int answer = -1;
        core->commands()->login(password, [&answer](bool in) { answer = in ? 1 : 0; });
        return QTest::qWaitFor([&answer] { return answer >= 0; }, 5000) && answer == 1;
    }

    // The running cycle, reached on its thread.
    CycleProbe cycle() const { return CycleProbe(core.get()); }

    // --- the machine --------------------------------------------------------------------
    void setInputs(int word)
    {
        m_inputs = word;
        board.send(QStringLiteral("in 0x%1").arg(word, 3, 16, QChar('0')));
    }
    int inputs() const { return m_inputs; }
    void press(int input) { setInputs(m_inputs | (1 << input)); }
    void release(int input) { setInputs(m_inputs & ~(1 << input)); }
    // A pulse long enough for the debounce time.
    void pulse(int input, int ms = 400)
    {
        press(input);
        QTest::qWait(ms);
        release(input);
    }

    // The replayed pictures of every camera: a part left in the mould, or a clean cavity.
    void partLeft(bool left, int cameras = 2)
    {
        for (int c = 0; c < cameras; ++c) {
            const QString folder = dir.path(QStringLiteral("cammer%1").arg(10 * c + 15));
            for (const char *target : {"template0.bmp", "template1.bmp"}) {
                QFile::remove(folder + '/' + target);
                QFile::copy(folder + (left ? "/faulty.bmp" : "/good.bmp"), folder + '/' + target);
            }
        }
    }

    // --- what the board was told ----------------------------------------------------------
    // Physical output word of the last set-outputs frame since `from` (-1: none).
    int lastSetOutputs(int from = 0)
    {
        const QStringList frames = board.matching(QStringLiteral("^rx set-outputs 0x"), from);
        return frames.isEmpty() ? -1 : frames.last().section("0x", 1).toInt(nullptr, 16);
    }
    // The outputs the board drives now (its last status report; 0 before the first).
    int boardOutputs()
    {
        const QStringList reports = board.matching(QStringLiteral("^tx status"));
        return reports.isEmpty() ? 0 : reports.last().section("out=0x", 1).toInt(nullptr, 16);
    }
    // Logical state of output index k in a physical word, with the polarity of the settings.
    bool isOn(int word, int k) const
    {
        const int idle = params->outInitState[k < 5 ? k : 4] ? 1 : 0;
        return ((word >> k) & 1) != idle;
    }
    bool clampingCut() { return isOn(boardOutputs(), 0); }
    bool alarmOn() { return isOn(boardOutputs(), 2); }
    // Waits until the board drives clamping cut (or allowed) and the alarm as asked (-1: any).
    bool waitOutputs(bool clampCut, int alarm = -1, int timeoutMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (clampingCut() == clampCut && (alarm < 0 || alarmOn() == bool(alarm)))
                return true;
            QTest::qWait(5);
        }
        qWarning("board drives 0x%x", boardOutputs());
        return false;
    }
    // True when the board was told to allow clamping at some moment since line `from`.
    bool clampingAllowedSince(int from)
    {
        for (const QString &f : board.matching(QStringLiteral("^rx set-outputs 0x"), from))
            if (!isOn(f.section("0x", 1).toInt(nullptr, 16), 0))
                return true;
        return false;
    }

    // Freezes the cycle's thread for ms (after the pass under way); whileFrozen runs on this
    // thread once the freeze began. Returns when the freeze is over.
    void freezeCycle(int ms, const std::function<void()> &whileFrozen = {})
    {
        QSemaphore began, ended;
        QMetaObject::invokeMethod(
            core->cycle(),
            [&began, &ended, ms] {
                began.release();
                QThread::msleep(ulong(ms));
                ended.release();
            },
            Qt::QueuedConnection);
        began.acquire();
        if (whileFrozen)
            whileFrozen();
        ended.acquire();
    }

    // Freezes the cycle's thread for stallMs and returns how long after the freeze began the
    // board was first told clamping cut with the alarm on, in seconds on the board's clock; -1
    // when it never was (or the board did not mark the freeze's start).
    double stallUntilFailSafe(int stallMs)
    {
        const int from = board.lineCount();
        // The board marks the stall's start on its clock.
        freezeCycle(stallMs, [this] { board.send("state"); });
        if (!board.waitForLine("^state ", 2000, from))
            return -1;
        const int mark = board.indexOf("^state ", from);
        if (mark < 0)
            return -1;
        const QStringList lines = board.lines();
        for (int i = mark; i < lines.size(); ++i) {
            if (!lines[i].startsWith("rx set-outputs 0x"))
                continue;
            const int word = lines[i].section("0x", 1).toInt(nullptr, 16);
            if (isOn(word, 0) && isOn(word, 2))
                return board.timeOf(i) - board.timeOf(mark);
        }
        return -1;
    }

    // Set-outputs frames since line `from` that cut clamping and switch the alarm on.
    int failSafeFramesSince(int from)
    {
        int n = 0;
        for (const QString &f : board.matching(QStringLiteral("^rx set-outputs 0x"), from)) {
            const int word = f.section("0x", 1).toInt(nullptr, 16);
            n += isOn(word, 0) && isOn(word, 2) ? 1 : 0;
        }
        return n;
    }

    // Every output idle at 0: a board that starts at 0 is allowing clamping, as one that still
    // drives what it was told before a crash.
    static void invertedPolarity(SysParam &p)
    {
        for (int32_t &v : p.outInitState)
            v = 0;
    }
    // A mould cycle judged OK: clamping allowed on the board.
    bool allowClamping() { return mouldCycle() && waitOutputs(false, 0); }
    // Settings restored from a copy at the start: a setter confirms them through the banner's
    // command (the operator's password "4321", the question answered `yes`). True when the
    // question was asked and the hold is then as answered.
    bool confirmRestoredSettings(bool yes = true)
    {
        CycleCommands *commands = core->commands();
        if (!commands->state().settingsToConfirm)
            return false;
        const int asked = panel.questions.size();
        ParameterManager::setOperatorPassword(*params, "4321");
        panel.passwords << QStringLiteral("4321");
        const bool answer = std::exchange(panel.answer, yes);
        commands->confirmRestoredSettings();
        // The question comes from the cycle's thread; the answer's effect is published back.
        const bool questioned = QTest::qWaitFor([&] { return panel.questions.size() == asked + 1; }, 3000);
        const bool held = QTest::qWaitFor([&] { return commands->state().settingsToConfirm != yes; }, 3000);
        panel.answer = answer;
        return questioned && held && panel.questions.size() == asked + 1;
    }

    // --- Modbus ---------------------------------------------------------------------------
    // Read register `address` with the independent client; a client that cannot read fails the
    // test (and -1 is returned), so no check on the value passes by accident.
    int readRegister(int address)
    {
        QProcess client;
        client.start(qEnvironmentVariable("MM_SOURCE_DIR") + QStringLiteral("/tests/io/mbclient.py"),
                     {QStringLiteral("pymodbus-read"), QString::number(core->modbus()->serverPort()),
                      QString::number(address), QStringLiteral("1")});
        // The server answers from its own thread; keep this one's events going meanwhile.
        QElapsedTimer t;
        t.start();
        while (client.state() != QProcess::NotRunning && t.elapsed() < 10000)
            QTest::qWait(10);
        const QString out = QString::fromUtf8(client.readAllStandardOutput()).trimmed();
        if (!out.startsWith(QLatin1String("values "))) {
            QTest::qFail(qPrintable(QStringLiteral("the Modbus client read nothing: ") + out), __FILE__, __LINE__);
            return -1;
        }
        return out.section(QLatin1Char(' '), 1, 1).toInt();
    }

    // --- records --------------------------------------------------------------------------
    // The record's lines on disk: everything handed over to its writer before the call.
    QStringList recordLines() const
    {
        if (core && core->record())
            return recordRemarks(core->record());
        QStringList lines;
        for (const QStringList &row : recordRowsOnDisk(dir.path(QStringLiteral("RECORD.db"))))
            lines << row[2];
        return lines;
    }
    int recordCount(const QString &text) const
    {
        int n = 0;
        for (const QString &l : recordLines())
            n += l.contains(text) ? 1 : 0;
        return n;
    }

    // One machine cycle as the demo plays it: mould open (product and mould steps run after
    // their delays), ejector back, mould closed. Returns when the mould step was judged.
    bool mouldCycle(int timeoutMs = 6000)
    {
        const int passes = verdicts();
        press(MouldOpen);
        QElapsedTimer t;
        t.start();
        while (verdicts() < passes + 1 && t.elapsed() < timeoutMs)
            QTest::qWait(10);
        release(MouldOpen);
        QTest::qWait(150);
        return verdicts() > passes;
    }
    // Counted mould-step verdicts so far (OK or NG).
    int verdicts() const { return core ? int(cycle().counters().total) : 0; }

    TestWorkDir dir;
    BoardSimProcess board;
    ScriptedPanel panel;
    OperatorPanel *window = nullptr;  // answers instead of `panel` when set (a main window)
    QStringList startupQuestions;  // asked while the monitor started (answered no)
    std::unique_ptr<MonitorCore> core;
    SysParam *params = nullptr;

private:
    QString m_oldCwd;
    int m_inputs = 0;
    int m_linkFrom = 0;
};
