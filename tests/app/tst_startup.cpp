// The real program started in a fresh working directory.
#include "common/testworkdir.h"
#include "io/boardsimprocess.h"
#include "params/parammanager.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <QDirIterator>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>
#include <ctime>

class TestStartup : public QObject {
    Q_OBJECT

private:
    // The text of the current INFO log files; with a pid, only that process's file.
    static QString logText(const TestWorkDir &dir, qint64 pid = 0)
    {
        QString text;
        const QString pattern = pid ? QString("log*.%1.log").arg(pid) : QString("log*.log");
        QDirIterator it(dir.path("cnt_net/workspace/LOG"), {pattern}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(f.readAll());
        }
        return text;
    }

    // Starts the program in dir and waits until its start-up is done.
    static void start(const TestWorkDir &dir, QProcess &p)
    {
        if (!QFile::exists(dir.path("install.ini")))
            dir.writeMonitorInstallIni();
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(MOULD_MONITOR, QStringList());
        QVERIFY(p.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(logText(dir, p.processId()).contains("start-up done"), 20000);
    }

    // Starts the program in dir, waits until its start-up is done, then sends sig.
    static void runUntilSignal(const TestWorkDir &dir, int sig, QProcess &p)
    {
        start(dir, p);
        if (QTest::currentTestFailed())
            return;
        ::kill(pid_t(p.processId()), sig);
        QVERIFY(p.waitForFinished(10000));
    }

    // The monitor in dir drives board-sim (started here on dir/board-tty, safety door closed).
    static bool startBoard(const TestWorkDir &dir, BoardSimProcess &board)
    {
        dir.writeFile("install.ini", "[io]\nserialDevice=" + dir.path("board-tty").toUtf8() +
                                         "\n[modbus]\nport=0\nlistenAddress=127.0.0.1\n");
        return board.start({"--link", dir.path("board-tty"), "--inputs", "0x002"});
    }

    // Output k of a physical word is on (factory polarity: every output idle at 1).
    static bool on(int word, int k) { return ((word >> k) & 1) == 0; }
    static int boardOutputs(BoardSimProcess &board)
    {
        const QStringList reports = board.matching("^tx status");
        return reports.isEmpty() ? -1 : reports.last().section("out=0x", 1).toInt(nullptr, 16);
    }
    static bool waitClamping(BoardSimProcess &board, bool cut, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            const int out = boardOutputs(board);
            if (out >= 0 && on(out, 0) == cut)
                return true;
            QTest::qWait(10);
        }
        return false;
    }

    static QStringList recordLines(const TestWorkDir &dir)
    {
        QStringList lines;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "startupRecord");
            db.setDatabaseName(dir.path("RECORD.db"));
            if (db.open()) {
                QSqlQuery q(db);
                q.exec("select remarks from RECORD");
                while (q.next())
                    lines << q.value(0).toString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("startupRecord");
        return lines;
    }

private slots:
    // A signal to stop: clamping is cut and the board's report of it awaited before the end.
    void signalEndCutsClampingOnTheBoard_data() { startsInFolderWithOnlyTheFactoryGroup_data(); }
    void signalEndCutsClampingOnTheBoard()
    {
        QFETCH(int, sig);
        TestWorkDir dir;
        dir.installWorkingCopies();  // no regions: every mould step judges OK
        BoardSimProcess board;
        QVERIFY(startBoard(dir, board));
        QProcess p;
        start(dir, p);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitClamping(board, true, 3000));  // cut from the start
        board.send("in 0x003");                    // mould open: product and mould steps
        QVERIFY(waitClamping(board, false, 8000));
        board.send("in 0x002");
        ::kill(pid_t(p.processId()), sig);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(waitClamping(board, true, 1000));
        QVERIFY(on(board.matching("^rx set-outputs").last().section("0x", 1).toInt(nullptr, 16), 0));
        QVERIFY(logText(dir, p.processId()).contains("ending: clamping cut, the board reports it"));
    }

    // The IO link starts before anything slow: the board is told clamping cut within a moment
    // of the program's start, long before the cameras are up; also with an installation file
    // near its size limit.
    void ioLinkStartsFirst_data()
    {
        QTest::addColumn<int>("padding");  // bytes of comment lines in install.ini
        QTest::addRow("install.ini of a few lines") << 0;
        QTest::addRow("install.ini of 60 KiB") << 60 * 1024;
    }
    void ioLinkStartsFirst()
    {
        QFETCH(int, padding);
        TestWorkDir dir;
        dir.installWorkingCopies();
        BoardSimProcess board;
        QByteArray comments;
        while (comments.size() < padding)
            comments += "; " + QByteArray(77, 'x') + "\n";
        dir.writeFile("install.ini", comments + "[io]\nserialDevice=" + dir.path("board-tty").toUtf8() +
                                         "\n[modbus]\nport=0\nlistenAddress=127.0.0.1\n");
        QVERIFY(board.start({"--link", dir.path("board-tty"), "--inputs", "0x002", "--clock", "mono"}));
        timespec started;
        ::clock_gettime(CLOCK_MONOTONIC, &started);
        QProcess p;
        start(dir, p);
        if (QTest::currentTestFailed())
            return;
        const int first = board.indexOf("^rx set-outputs 0x");
        QVERIFY(first >= 0);
        QVERIFY(on(board.lines().at(first).section("0x", 1).toInt(nullptr, 16), 0));  // clamping cut
        const double ms = (board.timeOf(first) - (started.tv_sec + started.tv_nsec / 1e9)) * 1000;
        const QString log = logText(dir, p.processId());
        qInfo("%s: program start -> first set-outputs frame (clamping cut) after %.0f ms", QTest::currentDataTag(), ms);
        QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
        // Before the cameras: the port opened before they were counted.
        QVERIFY(log.indexOf("IO board port") >= 0 && log.indexOf("IO board port") < log.indexOf("cameras: "));
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
    }

    // The program killed during an NG stop: the next start brings the stop back (clamping cut,
    // the alarm on, a record line) until the door's re-detection finds the mould empty.
    void ngStopSurvivesACrash()
    {
        TestWorkDir dir;
        QProcess setup;
        setup.start(TestWorkDir::binDir() + "/demo-setup", {dir.path(), dir.path("paraGroup/default")});
        QVERIFY(setup.waitForFinished(60000));
        QCOMPARE(setup.exitCode(), 0);
        auto pictures = [&dir](const char *source) {
            for (const char *folder : {"cammer15", "cammer25"})
                for (const char *target : {"template0.bmp", "template1.bmp"}) {
                    const QString to = dir.path(QString("%1/%2").arg(folder, target));
                    QFile::remove(to);
                    QFile::copy(dir.path(QString("%1/%2").arg(folder, source)), to);
                }
        };
        BoardSimProcess board;
        QVERIFY(startBoard(dir, board));
        QProcess first;
        start(dir, first);
        if (QTest::currentTestFailed())
            return;
        pictures("faulty.bmp");
        board.send("in 0x003");
        QTRY_VERIFY_WITH_TIMEOUT(logText(dir, first.processId()).contains("NG stop on step 2"), 8000);
        board.send("in 0x002");  // mould open signal gone; the machine waits
        // Clamping was cut already at the cycle's start; the alarm reaches the board with the
        // next status report after the stop.
        QVERIFY(waitClamping(board, true, 2000));
        QTRY_VERIFY_WITH_TIMEOUT(on(boardOutputs(board), 2), 2000);
        QVERIFY(on(boardOutputs(board), 0));
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(5000));

        const int restart = board.lineCount();
        QProcess second;
        start(dir, second);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(logText(dir, second.processId()).contains("restored after a restart"), 5000);
        QTest::qWait(1500);
        for (const QString &f : board.matching("^rx set-outputs", restart))
            QVERIFY2(on(f.section("0x", 1).toInt(nullptr, 16), 0), qPrintable(f));
        QVERIFY(on(boardOutputs(board), 0));
        QVERIFY(on(boardOutputs(board), 2));
        QVERIFY(recordLines(dir).filter("NG stop restored").size() == 1);

        pictures("good.bmp");
        board.send("in 0x000");  // the door opens (the alarm is lifted) and closes: re-detection
        QTest::qWait(500);
        board.send("in 0x002");
        QVERIFY(waitClamping(board, false, 5000));
        QVERIFY(!QFile::exists(dir.path("ngstop.txt")));
        ::kill(pid_t(second.processId()), SIGTERM);
        QVERIFY(second.waitForFinished(10000));
    }

    void startsInFolderWithOnlyTheFactoryGroup_data()
    {
        QTest::addColumn<int>("sig");
        QTest::addRow("SIGTERM") << int(SIGTERM);
        QTest::addRow("SIGINT") << int(SIGINT);
    }
    void startsInFolderWithOnlyTheFactoryGroup()
    {
        QFETCH(int, sig);
        TestWorkDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(!QFile::exists(dir.path("PARAM.db")));
        QProcess p;
        runUntilSignal(dir, sig, p);
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);

        // A working PARAM.db with every row, from the factory copy.
        for (const SysParamKey &k : ParameterManager::saveOrder())
            QVERIFY2(!dir.row("PARAM.db", k.name).isNull(), k.name);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(dir.row("PARAM.db", QString("serialNB%1").arg(i)), QString("0"));
        QCOMPARE(dir.readFile("sysadd.txt"), QByteArray("0\n"));
        QVERIFY(QFile::exists(dir.path("SN.db")));

        const QString log = logText(dir);
        QVERIFY(log.contains("application17.4.0.25 release"));
        QVERIFY(log.contains("platform mode: log"));
        // The restart after the factory copy is only recorded: nothing restarted.
        QVERIFY(log.contains("platform (log mode, not run): reboot"));
        QVERIFY(log.contains("event loop ended with status 0"));
        // The whole monitor came up: simulated cameras, the IO link waiting for its board.
        QVERIFY(log.contains("cameras: 2 (simulated)"));
        QVERIFY(log.contains("monitor running: IO device " + dir.path("no-board")));
        QCOMPARE(dir.readFile("count.txt"), QByteArray("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "));
        QVERIFY(QDir(dir.path("alarmimage/camera2/detect2/NG")).exists());
        QVERIFY(!log.contains("platform: reboot"));
        // A signal to stop is no crash.
        QVERIFY(!QFileInfo::exists(dir.path("cnt_net/workspace/LOG")) ||
                QDir(dir.path("cnt_net/workspace/LOG")).entryList({"FATAL_*"}).isEmpty());
        QVERIFY(!log.contains("*** SIGTERM"));
    }

    void secondStartKeepsSettingsAndRotatesLogs()
    {
        TestWorkDir dir;
        dir.installWorkingCopies();
        QVERIFY(dir.exec("PARAM.db", "update sysparam set value=? where name='system2'",
                         {"0 10 3 100 0 0 0 0 0 0 0 0 2 0 50 0 12 60"}));
        QProcess first;
        runUntilSignal(dir, SIGTERM, first);
        QProcess second;
        runUntilSignal(dir, SIGTERM, second);
        QCOMPARE(second.exitCode(), 0);
        const QString log = logText(dir);
        QVERIFY(log.contains("parameters loaded: language 2"));
        QVERIFY(!log.contains("PARAM.db missing"));
        // The first run's log file was renamed at the second start.
        QCOMPARE(QDir(dir.path("cnt_net/workspace/LOG")).entryList({"glog_*.txt"}).size(), 1);
        QCOMPARE(QDir(dir.path("cnt_net/workspace/LOG")).entryList({"log*.log"}).size(), 1);
    }

    // The plant's program writes register 1 (the group index): the group is copied into the
    // working files and, on these machines (log mode), the restart is only recorded. The copied
    // group must still be there after the program ends, ready for the next start.
    void modbusGroupSwitchCopiesTheGroupForTheNextStart()
    {
        TestWorkDir dir;
        dir.installWorkingCopies();
        QVERIFY(dir.addGroupCopy("mouldB"));
        const QString mouldB = "0 10 3 100 0 0 0 0 0 0 0 0 3 0 50 0 12 60";
        QVERIFY(dir.exec("paraGroup/mouldB/PARAM.db", "update sysparam set value=? where name='system2'", {mouldB}));
        QVERIFY(dir.row("PARAM.db", "system2") != mouldB);

        QTcpServer probe;  // a free port for the server
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        dir.writeMonitorInstallIni(port);
        QProcess p;
        start(dir, p);
        if (QTest::currentTestFailed())
            return;

        // Write multiple registers: register 1 := 1 (the groups are "default", "mouldB").
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(client.waitForConnected(5000));
        client.write(QByteArray::fromHex("000100000009" "01" "10" "0001" "0001" "02" "0001"));
        QByteArray reply;
        QTRY_VERIFY_WITH_TIMEOUT((reply += client.readAll()).size() >= 12, 5000);
        QCOMPARE(reply.toHex(), QByteArray("000100000006" "01" "10" "0001" "0001"));

        QTRY_VERIFY_WITH_TIMEOUT(logText(dir, p.processId()).contains("it takes effect at the next start"), 10000);
        const QString log = logText(dir, p.processId());
        QVERIFY(log.contains("platform (log mode, not run): restart program"));
        QVERIFY(!log.contains("platform: restart program"));
        QCOMPARE(dir.row("PARAM.db", "system2"), mouldB);
        QCOMPARE(p.state(), QProcess::Running);  // nothing quits in log mode

        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(dir.row("PARAM.db", "system2"), mouldB);
        QProcess second;
        runUntilSignal(dir, SIGTERM, second);
        QVERIFY(logText(dir, second.processId()).contains("parameters loaded: language 3"));
    }

    void statusLedLibraryIsLoadedFromBesideTheProgram()
    {
        TestWorkDir dir;
        dir.installWorkingCopies();
        QProcess p;
        runUntilSignal(dir, SIGTERM, p);
        const QString log = logText(dir);
        QVERIFY(log.contains(QString::fromUtf8("初始化成功")));
        QVERIFY(!log.contains(QString::fromUtf8("加载失败")));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
