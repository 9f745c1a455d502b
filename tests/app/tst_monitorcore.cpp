// The monitor built as the program builds it, in-process, with the platform layer in panel
// mode against a recording runner: a parameter group switch closes the databases, restarts the
// program and asks the event loop to end. A switch to an index that names no group is refused
// over the wire and leaves every file as it was.
#include "app/inspectioncycle.h"
#include "app/monitorcore.h"
#include "app/operationrecord.h"
#include "app/operatorpanel.h"
#include "cycleprobe.h"
#include "app/startup.h"
#include "camera/cameraregistry.h"
#include "camera/simulatecamera.h"
#include "common/logcapture.h"
#include "common/testworkdir.h"
#include "io/modbusserver.h"
#include "params/parammanager.h"
#include "platform/platformcommands.h"
#include "scriptedpanel.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Cameras found on the network: simulated cameras under their own id and with serial numbers,
// as many as `count` devices.
class FoundCamera : public SimulateCamera {
public:
    explicit FoundCamera(int count, const CameraDescriptor &d = CameraDescriptor()) : SimulateCamera(d), m_count(count) {}
    QString interfaceId() const override { return QStringLiteral("foundcamera_IID"); }
    QString serialNumber() const override { return descriptor().serialText(); }
    QList<CameraDescriptor> enumerate() override
    {
        QList<CameraDescriptor> out;
        for (int i = 0; i < m_count; ++i) {
            CameraDescriptor d;
            d.deviceIndex = i;
            d.interfaceId = interfaceId();
            d.setSerial("SERIAL-000" + QByteArray::number(i + 1));
            out.append(d);
        }
        return out;
    }
    CameraInterface *create(const CameraDescriptor &d) override { return new FoundCamera(m_count, d); }

private:
    int m_count;
};
} // namespace

class TestMonitorCore : public QObject {
    Q_OBJECT

private:
    // The independent Modbus client (tests/io/mbclient.py) against the monitor's server; the
    // event loop keeps running meanwhile, as in the program.
    static QStringList mbclient(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                QStringList{qEnvironmentVariable("MM_SOURCE_DIR") + QStringLiteral("/tests/io/mbclient.py")} + args);
        QElapsedTimer t;
        t.start();
        while (p.state() != QProcess::NotRunning && t.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            p.waitForFinished(20);
        }
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Every file a group switch may touch: the groups, the working parameter files and the
    // template folders, by content.
    static QMap<QString, QByteArray> groupFiles(const TestWorkDir &dir)
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(dir.path()).relativeFilePath(it.next());
            if (!rel.startsWith(QLatin1String("paraGroup/")) && !rel.startsWith(QLatin1String("cammer"))
                && !rel.startsWith(QLatin1String("PARAM.db")) && rel != QLatin1String("sysadd.txt"))
                continue;
            QFile f(it.filePath());
            if (f.open(QIODevice::ReadOnly))
                files.insert(rel, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
        }
        return files;
    }

    // mouldB's system2 row, which tells the groups apart.
    static QString mouldBRow() { return QStringLiteral("0 10 3 100 0 0 0 0 0 0 0 0 3 0 50 0 12 60"); }

    // A working folder with the groups "default" and "mouldB" (its database damaged on request),
    // index 0 stored, entered as the working directory, and the start-up steps run in it.
    static bool prepareGroups(TestWorkDir &dir, bool damagedMouldB = false)
    {
        ParameterManager::resetForTests();
        dir.installWorkingCopies();
        if (!dir.addGroupCopy("mouldB"))
            return false;
        if (damagedMouldB)
            dir.writeFile("paraGroup/mouldB/PARAM.db", QByteArray(8192, char(0x33)));
        else if (!dir.exec("paraGroup/mouldB/PARAM.db", "update sysparam set value=? where name='system2'",
                           {mouldBRow()}))
            return false;
        dir.writeFile("sysadd.txt", "0\n");
        dir.writeMonitorInstallIni();
        // The simulated cameras read their pictures relative to the working directory.
        if (!QDir::setCurrent(dir.path()))
            return false;
        Startup::run(QCoreApplication::instance(), dir.path());
        return true;
    }

private slots:
    // The parameter store only reports that a working file was replaced by its factory copy;
    // the start-up steps restart the computer through the platform layer (recorded here).
    void startupRestartsAfterAFactoryCopy_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("working files in place") << "" << QStringList{};
        QTest::newRow("PARAM.db missing: flushed, then restarted") << "PARAM.db" << QStringList{"sync", "restart"};
        // A folder in SN.db's place is moved aside and the factory copy opened: a restart would
        // only find the folder again.
        QTest::newRow("SN.db a folder: replaced, no restart") << "SN.db" << QStringList{};
    }
    void startupRestartsAfterAFactoryCopy()
    {
        QFETCH(QString, damage);
        QFETCH(QStringList, actions);
        TestWorkDir dir;
        dir.installWorkingCopies();
        if (damage == "PARAM.db")
            QVERIFY(QFile::remove(dir.path("PARAM.db")));
        if (damage == "SN.db")
            QVERIFY(QFile::remove(dir.path("SN.db")) && QDir(dir.path()).mkdir("SN.db"));
        ParameterManager::resetForTests();
        PlatformCommands &platform = PlatformCommands::instance();
        QCOMPARE(platform.mode(), PlatformCommands::Mode::Log);
        platform.clearRecorded();
        Startup::run(QCoreApplication::instance(), dir.path());
        QCOMPARE(platform.recordedKinds(), actions);
        for (const PlatformAction &a : platform.recorded())
            QVERIFY(!a.executed);
        // Start-up went on with the values it has.
        QVERIFY(ParameterManager::instance()->activeParams);
        ParameterManager::resetForTests();
    }

    // The camera registry says which start-up question the cameras found call for; the monitor
    // asks it through the panel and acts on the answer: a yes clears the bound serials, and
    // for a changed camera count also closes the databases and restarts the computer.
    void startupCameraQuestion_data()
    {
        QTest::addColumn<int>("found");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<int>("cameras");
        const QString changed = "The number of camera has changed";
        const QString none = "The camera was unavailable";
        QTest::newRow("three found, two bound: yes") << 3 << true << changed << QStringList{"restart"} << 3;
        QTest::newRow("three found, two bound: no") << 3 << false << changed << QStringList{} << 3;
        QTest::newRow("one found, two bound: yes") << 1 << true << changed << QStringList{"restart"} << 1;
        QTest::newRow("two found, two bound: nothing asked") << 2 << true << QString() << QStringList{} << 2;
        QTest::newRow("none found: yes clears, no restart") << 0 << true << none << QStringList{} << 2;
        QTest::newRow("none found: no") << 0 << false << none << QStringList{} << 2;
    }
    void startupCameraQuestion()
    {
        QFETCH(int, found);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(QStringList, actions);
        QFETCH(int, cameras);
        TestWorkDir dir;
        const QString oldCwd = QDir::currentPath();
        ParameterManager::resetForTests();
        dir.installWorkingCopies();
        for (int s = 0; s < 2; ++s)
            QVERIFY(dir.exec("PARAM.db", "update sysparam set value=? where name=?",
                             {QString("SERIAL-000%1").arg(s + 1), QString("serialNB%1").arg(s)}));
        dir.writeMonitorInstallIni();
        QVERIFY(QDir::setCurrent(dir.path()));
        Startup::run(QCoreApplication::instance(), dir.path());
        ParameterManager *pm = ParameterManager::instance();
        QCOMPARE(pm->activeParams->boundCameraCount, 2);
        PlatformCommands &platform = PlatformCommands::instance();
        platform.clearRecorded();
        ScriptedPanel panel;
        panel.deferAnswers = true;  // the operator answers once the monitor runs
        {
            MonitorCore core(&panel, dir.path());
            core.setCameraBackends({[found] { return new FoundCamera(found); }});
            core.build();
            QCOMPARE(core.cameraCount(), cameras);
            QCOMPARE(core.simulated(), found == 0);
            QCOMPARE(panel.questions.size(), question.isEmpty() ? 0 : 1);
            if (!question.isEmpty())
                QVERIFY2(panel.questions.first().startsWith(question), qPrintable(panel.questions.first()));
            // Nothing happens before the answer.
            QVERIFY(platform.recorded().isEmpty());
            QCOMPARE(QByteArray(cameraSerial[0]), QByteArray("SERIAL-0001"));
            QTest::qWait(50);
            QCOMPARE(panel.answerQuestion(yes), !question.isEmpty());
            QCOMPARE(platform.recordedKinds(), actions);
            const bool cleared = yes && !question.isEmpty();
            const bool restarted = !actions.isEmpty();
            // The binding in the file; the databases closed only before a restart.
            QCOMPARE(QByteArray(cameraSerial[0]), cleared ? QByteArray("0") : QByteArray("SERIAL-0001"));
            QCOMPARE(pm->paramDb.isValid(), !restarted);
            QCOMPARE(core.record()->isOpen(), !restarted);
            if (!restarted)
                pm->close();
            QCOMPARE(dir.row("PARAM.db", "serialNB0"), cleared ? QString("0") : QString("SERIAL-0001"));
        }
        ParameterManager::resetForTests();
        QDir::setCurrent(oldCwd);
    }

    void groupSwitchInPanelModeRestartsTheProgram()
    {
        TestWorkDir dir;
        const QString mouldB = mouldBRow();
        const QString oldCwd = QDir::currentPath();
        QVERIFY(prepareGroups(dir));
        HeadlessPanel panel;
        {
            MonitorCore core(&panel, dir.path());
            core.build();
            QVERIFY(core.simulated());
            QVERIFY(core.record()->isOpen());

            PlatformCommands &platform = PlatformCommands::instance();
            QStringList ran;
            platform.setRunner([&ran](const QString &program, const QStringList &args, int) {
                ran << program << args;
                CommandResult r;
                r.started = true;
                r.exitCode = 0;
                return r;
            });
            platform.setMode(PlatformCommands::Mode::Panel);
            platform.clearRecorded();
            QSignalSpy quit(&core, &MonitorCore::sigQuitRequested);

            CycleProbe(&core)->SlotChangeParamGroup(1);  // "default", "mouldB"

            QTRY_COMPARE(quit.count(), 1);
            QCOMPARE(platform.recordedKinds(), QStringList{"restartProgram"});
            QCOMPARE(ran, QStringList{QCoreApplication::applicationFilePath()});
            // The databases were closed before the restart; the group is in the working files.
            QVERIFY(!ParameterManager::instance()->paramDb.isValid());
            QVERIFY(!core.record()->isOpen());
            QCOMPARE(dir.row("PARAM.db", "system2"), mouldB);

            platform.setMode(PlatformCommands::Mode::Log);
            platform.setRunner({});
        }
        QDir::setCurrent(oldCwd);
    }
    // The plant's program writes register 1 with an index that names no group ("default" and
    // "mouldB" are 0 and 1): exception 03, sysadd.txt and the group files untouched, no restart.
    // A valid index still switches.
    void modbusSwitchToNoGroupIsRefused()
    {
        TestWorkDir dir;
        const QString mouldB = mouldBRow();
        const QString oldCwd = QDir::currentPath();
        QVERIFY(prepareGroups(dir));
        HeadlessPanel panel;
        {
            MonitorCore core(&panel, dir.path());
            core.build();
            QVERIFY(core.modbus()->isListening());
            const QString port = QString::number(core.modbus()->serverPort());
            PlatformCommands &platform = PlatformCommands::instance();
            QCOMPARE(platform.mode(), PlatformCommands::Mode::Log);
            platform.clearRecorded();
            const QMap<QString, QByteArray> before = groupFiles(dir);
            QVERIFY(before.contains("sysadd.txt") && before.contains("paraGroup/mouldB/PARAM.db"));

            LogCapture log;
            for (const char *index : {"2", "65535"}) {
                QCOMPARE(mbclient({"pymodbus-write", port, "1", index}), QStringList{"exception 3"});
                QVERIFY(log.contains(QString("group switch to index %1 refused: 2 parameter group(s)").arg(index)));
            }
            QTest::qWait(300);  // time for anything queued to have run
            QCOMPARE(dir.readFile("sysadd.txt"), QByteArray("0\n"));
            QCOMPARE(groupFiles(dir), before);
            QVERIFY(platform.recordedKinds().isEmpty());
            QVERIFY(!log.contains("change paramgroup"));
            uint16_t stored = 7;
            QVERIFY(core.modbus()->GetWriteRegister(1, stored));
            QCOMPARE(stored, uint16_t(0));
            QCOMPARE(core.modbus()->readRegister(2), uint16_t(0));

            QCOMPARE(mbclient({"pymodbus-write", port, "1", "1"}), QStringList{"ok 1 1"});
            QTRY_COMPARE(platform.recordedKinds(), QStringList{"restartProgram"});
            QCOMPARE(dir.readFile("sysadd.txt"), QByteArray("1\n"));
            QCOMPARE(dir.row("PARAM.db", "system2"), mouldB);
        }
        ParameterManager::resetForTests();
        QDir::setCurrent(oldCwd);
    }

    // A switch to a group whose database is damaged changes nothing: working files, the stored
    // index, no restart.
    void switchToADamagedGroupChangesNothing()
    {
        TestWorkDir dir;
        const QString oldCwd = QDir::currentPath();
        QVERIFY(prepareGroups(dir, true));
        HeadlessPanel panel;
        {
            MonitorCore core(&panel, dir.path());
            core.build();
            PlatformCommands::instance().clearRecorded();
            const QMap<QString, QByteArray> before = groupFiles(dir);
            QSignalSpy restart(core.cycle(), &InspectionCycle::sigRestartRequested);
            CycleProbe(&core)->SlotChangeParamGroup(1);
            QCOMPARE(restart.count(), 0);
            QCOMPARE(groupFiles(dir), before);
            QCOMPARE(dir.readFile("sysadd.txt"), QByteArray("0\n"));
            QCOMPARE(ParameterManager::instance()->activeParams->paramGroupIndex, 0);
        }
        ParameterManager::resetForTests();
        QDir::setCurrent(oldCwd);
    }
};

QTEST_MAIN(TestMonitorCore)
#include "tst_monitorcore.moc"
