// The monitor built as the program builds it, in-process, with the platform layer in panel
// mode against a recording runner: a parameter group switch closes the databases, restarts the
// program and asks the event loop to end.
#include "app/inspectioncycle.h"
#include "app/monitorcore.h"
#include "app/operationrecord.h"
#include "app/operatorpanel.h"
#include "app/startup.h"
#include "common/testworkdir.h"
#include "params/parammanager.h"
#include "platform/platformcommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QtTest>

class TestMonitorCore : public QObject {
    Q_OBJECT

private slots:
    void groupSwitchInPanelModeRestartsTheProgram()
    {
        TestWorkDir dir;
        dir.installWorkingCopies();
        QVERIFY(dir.addGroupCopy("mouldB"));
        const QString mouldB = "0 10 3 100 0 0 0 0 0 0 0 0 3 0 50 0 12 60";
        QVERIFY(dir.exec("paraGroup/mouldB/PARAM.db", "update sysparam set value=? where name='system2'", {mouldB}));
        dir.writeMonitorInstallIni();
        // The simulated cameras read their pictures relative to the working directory.
        const QString oldCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));

        Startup::run(QCoreApplication::instance(), dir.path());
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

            core.cycle()->SlotChangeParamGroup(1);  // "default", "mouldB"

            QCOMPARE(quit.count(), 1);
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
};

QTEST_MAIN(TestMonitorCore)
#include "tst_monitorcore.moc"
