// The real program started in a fresh working directory.
#include "common/testworkdir.h"
#include "params/parammanager.h"

#include <QDirIterator>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>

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

private slots:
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
