// The settings files as the monitor starts: a lost or refused PARAM.db comes back from its last
// good copy (recorded, status bit, the mould judged with its own regions), every save keeps that
// copy up to date, and install.ini cannot switch the IO link's stall cut off or hold the start.
// The monitor runs in-process on the demo set-up (two simulated cameras judge the mould), the IO
// board is tools/board-sim on a real pty, the Modbus status register is read by an independent
// client over 127.0.0.1; the orderly end is the program's own, ended by a signal.
#include "app/camerainspectionstation.h"
#include "app/cyclecommands.h"
#include "app/sharedimages.h"
#include "app/monitorstatus.h"
#include "base/texts.h"
#include "camera/cameraregistry.h"
#include "camera/camerastation.h"
#include "engine/detectionset.h"
#include "io/iothread.h"
#include "io/modbusserver.h"
#include "monitorscenario.h"
#include "params/paramtexts.h"
#include "platform/installsettings.h"
#include "platform/platformcommands.h"
#include "present/regioneditsession.h"

#include <QThread>

#include <csignal>
#include <sys/stat.h>

class TestSettingsSafety : public QObject {
    Q_OBJECT

private:
    // The rows of one table of a database file, "name|value", sorted; empty when unreadable.
    static QStringList rows(const QString &path, const QString &table)
    {
        QStringList out;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("testRows"));
            c.setDatabaseName(path);
            c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (c.open()) {
                QSqlQuery q(c);
                q.exec(QStringLiteral("select name, value from %1 order by name").arg(table));
                while (q.next())
                    out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
            }
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("testRows"));
        return out;
    }

    // The mould step's regions of camera 1 as the running set holds them.
    static QVector<QRect> mouldRegions(MonitorScenario &m)
    {
        QVector<QRect> out;
        const DetectionSet *set = m.core->station(0)->detectionSet();
        for (const auto &shape : set->rois[1])
            out << QRect(*shape);
        return out;
    }

    // Outputs idle at 0 (a board that starts at 0 allows clamping) and the operator's password.
    static void settingsProtected(SysParam &p)
    {
        MonitorScenario::invertedPolarity(p);
        p.isPswUsed = 1;
        ParameterManager::setOperatorPassword(p, "4321");
    }

    // A part left in the mould stops the machine: the proof that the mould's own regions run.
    static void partLeftStopsTheMachine(MonitorScenario &m)
    {
        QVERIFY(m.allowClamping());
        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(int(m.cycle()->state().screen), 2, 2000);
        QVERIFY(m.waitOutputs(true, 1));
    }

private slots:
    void initTestCase() { ParameterManager::instance()->setLanguage(1); }

    // PARAM.db gone, refused as a special file or a link out of the folder, beside a good last
    // copy: the copy is restored (recorded, register 3 bit 5), the copy itself is not replaced by
    // factory settings, and the mould is judged with its own regions.
    void lostOrRefusedParamDbComesBackFromTheGoodCopy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("missing") << "missing";
        QTest::addRow("symbolic link out of the folder") << "link out";
        QTest::addRow("named pipe") << "fifo";
        QTest::addRow("directory") << "directory";
    }
    void lostOrRefusedParamDbComesBackFromTheGoodCopy()
    {
        QFETCH(QString, kind);
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());  // a good load leaves the last good copy
        const QVector<QRect> regions = mouldRegions(m);
        QVERIFY(!regions.isEmpty());
        m.stop();
        ParameterManager::resetForTests();  // the connections go, as at the program's end
        const QString copy = m.dir.path("PARAM.db.lastgood");
        const QStringList copyRegions = rows(copy, "cammer0");
        QVERIFY(!copyRegions.isEmpty());

        const QString file = m.dir.path("PARAM.db");
        QTemporaryDir outside;  // another folder: a file there is not this installation's
        QVERIFY(QFile::remove(file));
        if (kind == "link out") {
            // A database of its own out there: the factory one, without the mould's regions.
            QVERIFY(QFile::copy(m.dir.path("paraGroup/default/PARAM.db"), outside.filePath("PARAM.db")));
            QVERIFY(QFile::link(outside.filePath("PARAM.db"), file));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (kind == "directory") {
            QVERIFY(QDir().mkdir(file));
        }

        QVERIFY(m.start(MonitorScenario::invertedPolarity));
        const QString absolute = QFileInfo(file).absoluteFilePath();
        const ParamLoadReport &report = ParameterManager::instance()->loadReport();
        QCOMPARE(int(report.state), int(ParamFileState::RestoredFromCopy));
        const QString line = ParamTexts::message(report, 1);
        QVERIFY(line.contains(absolute));
        QCOMPARE(m.recordCount(line), 1);
        QVERIFY(m.panel.messages.join('\n').contains(absolute));
        QCOMPARE(m.readRegister(MonitorStatus::kRegister) & MonitorStatus::ParamsRestored,
                 int(MonitorStatus::ParamsRestored));
        qInfo("PARAM.db %s beside a good copy -> %s", qPrintable(kind), qPrintable(line));
        // The copy still holds the mould's regions (no factory settings over it), and so does
        // the restored file; the running set is the mould's.
        QCOMPARE(rows(copy, "cammer0"), copyRegions);
        QCOMPARE(rows(file, "cammer0"), copyRegions);
        QCOMPARE(mouldRegions(m), regions);
        QVERIFY(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
        if (kind == "link out")  // what the link pointed at is left alone
            QCOMPARE(rows(outside.filePath("PARAM.db"), "cammer0"),
                     rows(m.dir.path("paraGroup/default/PARAM.db"), "cammer0"));
        if (kind != "missing")  // kept aside as found
            QCOMPARE(QDir(m.dir.path()).entryList({"PARAM.db.damaged-*"}, QDir::AllEntries | QDir::System).size(), 1);
        QVERIFY(m.confirmRestoredSettings());
        partLeftStopsTheMachine(m);
    }

    // A start that restored the last good copy holds clamping cut, whatever the verdicts, until a
    // setter confirms the restored settings (login, a question naming the copy's time) — also
    // after a restart in between. A "no" or a wrong password changes nothing; after the
    // confirmation clamping waits for the next mould verdict, and the next start runs as usual.
    void restoredSettingsWaitForASetter()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start(settingsProtected));
        m.stop();
        ParameterManager::resetForTests();
        const QString copyTime = QFileInfo(m.dir.path("PARAM.db.lastgood"))
                                     .lastModified()
                                     .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QVERIFY(QFile::remove(m.dir.path("PARAM.db")));

        for (int start = 0; start < 2; ++start) {  // the restoring start, then a restart unconfirmed
            QVERIFY(m.start(settingsProtected));
            CycleCommands *commands = m.core->commands();
            QVERIFY(commands->state().settingsToConfirm);
            QCOMPARE(commands->state().restoredCopyTime, copyTime);
            QCOMPARE(m.recordCount(Text(Texts::RestoredSettingsHeld).arg(copyTime)), start + 1);
            const int bits = MonitorStatus::ParamsRestored | MonitorStatus::ClampingHeld;
            QCOMPARE(m.readRegister(MonitorStatus::kRegister) & bits, bits);
            // Good moulds are judged and counted, and clamping stays cut.
            const int from = m.board.lineCount();
            QVERIFY(m.mouldCycle());
            QVERIFY(m.mouldCycle());
            QTest::qWait(300);
            QVERIFY(m.clampingCut());
            QVERIFY(!m.clampingAllowedSince(from));
            if (start == 0) {
                m.stop();
                ParameterManager::resetForTests();
            }
        }

        CycleCommands *commands = m.core->commands();
        m.panel.deferAnswers = true;
        // A wrong password, then the right one and "no": still held.
        commands->confirmRestoredSettings();
        QVERIFY(m.panel.answerPassword(QStringLiteral("1111")));
        QVERIFY(m.panel.answerPassword(QStringLiteral("4321")));
        QTRY_VERIFY(m.panel.openQuestion);
        QVERIFY(m.panel.questions.last().contains(copyTime));
        QVERIFY(m.panel.answerQuestion(false));
        QVERIFY(commands->state().settingsToConfirm);
        QVERIFY(QFileInfo::exists(m.dir.path(ParameterManager::kUnconfirmedFile)));
        // Yes: clamping waits for the next mould verdict, then follows it.
        commands->confirmRestoredSettings();  // logged in now: the question only
        QVERIFY(m.panel.answerQuestion(true));
        QTRY_VERIFY(!commands->state().settingsToConfirm);
        QTRY_COMPARE(m.recordCount(Text(Texts::RestoredSettingsConfirmed).arg(copyTime)), 1);
        QTRY_VERIFY(!QFileInfo::exists(m.dir.path(ParameterManager::kUnconfirmedFile)));
        QTest::qWait(300);
        QVERIFY(m.clampingCut());
        QVERIFY(m.allowClamping());
        QCOMPARE(m.readRegister(MonitorStatus::kRegister) & MonitorStatus::ParamsRestored, 0);

        m.stop();
        ParameterManager::resetForTests();
        QVERIFY(m.start(settingsProtected));
        QVERIFY(!m.core->commands()->state().settingsToConfirm);
        QVERIFY(m.allowClamping());
    }

    // Whatever is saved into PARAM.db (a region drawn and applied in the editor, the camera
    // binding, the settings at an orderly end) is in the last good copy at once: a PARAM.db
    // damaged afterwards comes back with it.
    void savedRegionSurvivesADamagedParamDb()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        CameraInspectionStation *station = m.core->station(0);
        const QVector<QRect> before = mouldRegions(m);
        // The editor's session on camera 1's mould step: a rectangle drawn and applied through
        // the services the station gives it.
        const QSize frame(station->cameraStation()->camera()->width(), station->cameraStation()->camera()->height());
        RegionEditSession session(*station->detectionSet(), 1, frame, *m.params, false);
        QCOMPARE(session.drawRectangle(QPoint(20, 30), QPoint(80, 90)), RegionEditSession::Result::Done);
        const RegionEditSession::ApplyResult applied = session.apply(RegionEditSession::servicesFor(*station));
        QVERIFY(applied.applied && applied.saved);
        const QVector<QRect> after = mouldRegions(m);
        QCOMPARE(after.size(), before.size() + 1);
        QCOMPARE(rows(m.dir.path("PARAM.db.lastgood"), "cammer0"), rows(m.dir.path("PARAM.db"), "cammer0"));
        m.stop();
        ParameterManager::resetForTests();

        m.dir.writeFile("PARAM.db", QByteArray(4096, char(0xA5)));  // damaged after the save
        QVERIFY(m.start());
        QCOMPARE(int(ParameterManager::instance()->loadReport().state), int(ParamFileState::RestoredFromCopy));
        QCOMPARE(mouldRegions(m), after);  // the drawn region is back
        qInfo("region drawn and saved, PARAM.db damaged, next start: %d mould regions (before the drawing %d)",
              int(mouldRegions(m).size()), int(before.size()));
    }

    // The camera binding is written into PARAM.db (here: the operator clears a bound serial):
    // the copy follows it, and a PARAM.db damaged afterwards does not bring the old binding back.
    void savedCameraBindingSurvivesADamagedParamDb()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.dir.exec("PARAM.db", "delete from sysparam where name='serialNB0'"));
        QVERIFY(m.dir.exec("PARAM.db", "insert into sysparam values('serialNB0', 'SN00000001')"));
        QVERIFY(m.start());
        QCOMPARE(m.dir.row("PARAM.db.lastgood", "serialNB0"), QString("SN00000001"));
        QList<CameraStation *> stations;
        for (int c = 0; c < m.core->cameraCount(); ++c)
            stations << m.core->station(c)->cameraStation();
        QVERIFY(m.core->cameras()->saveCameraSerials(true, stations));
        QCOMPARE(m.dir.row("PARAM.db", "serialNB0"), QString("0"));
        QCOMPARE(m.dir.row("PARAM.db.lastgood", "serialNB0"), QString("0"));
        m.stop();
        ParameterManager::resetForTests();
        m.dir.writeFile("PARAM.db", QByteArray());  // damaged after the save
        QVERIFY(m.start());
        QCOMPARE(int(ParameterManager::instance()->loadReport().state), int(ParamFileState::RestoredFromCopy));
        QCOMPARE(m.dir.row("PARAM.db", "serialNB0"), QString("0"));
        QCOMPARE(m.params->boundCameraCount, 0);  // the cleared binding, not the old one
    }

    // The program's orderly end (a signal) saves the settings, and the last good copy then holds
    // everything in PARAM.db, also what another writer put there since the copy was made.
    void orderlyEndRefreshesTheLastGoodCopy()
    {
        TestWorkDir dir;
        dir.installWorkingCopies();
        dir.writeMonitorInstallIni();
        QProcess p;
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("MM_LOG_TO_STDERR", "1");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(MOULD_MONITOR, QStringList());
        QVERIFY(p.waitForStarted(5000));
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains("start-up done") && t.elapsed() < 20000) {
            p.waitForReadyRead(100);
            out += p.readAll();
        }
        QVERIFY2(out.contains("start-up done"), out.right(2000).constData());
        QVERIFY(dir.exec("PARAM.db", "create table if not exists cammer0(name varchar(64), value varchar(1024))"));
        QVERIFY(dir.exec("PARAM.db", "insert into cammer0 values('ROI1-0', 'drawn while running')"));
        QVERIFY(!rows(dir.path("PARAM.db.lastgood"), "cammer0").contains("ROI1-0|drawn while running"));
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(rows(dir.path("PARAM.db.lastgood"), "cammer0").contains("ROI1-0|drawn while running"));
    }

    // io/heartbeatLimitMs outside 200..5000 (or not a number, or given twice with such a last
    // value) gives the default: a stalled cycle is cut by the IO thread after about 2 s, and the
    // refused value is recorded with its key.
    void heartbeatLimitIsBounded_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("refused");     // recorded as outside what is allowed
        QTest::addColumn<QStringList>("unreadable");  // recorded as not readable
        QTest::addColumn<QStringList>("duplicate");   // recorded as given more than once
        const QString allowed;  // the range is the record's second part
        QTest::addRow("15000") << QByteArray("[io]\nheartbeatLimitMs=15000\n")
                               << QStringList{"io/heartbeatLimitMs=15000" + allowed} << QStringList() << QStringList();
        QTest::addRow("999999999") << QByteArray("[io]\nheartbeatLimitMs=999999999\n")
                                   << QStringList{"io/heartbeatLimitMs=999999999" + allowed} << QStringList()
                                   << QStringList();
        QTest::addRow("50") << QByteArray("[io]\nheartbeatLimitMs=50\n")
                            << QStringList{"io/heartbeatLimitMs=50" + allowed} << QStringList() << QStringList();
        QTest::addRow("not a number") << QByteArray("[io]\nheartbeatLimitMs=10s\n") << QStringList()
                                      << QStringList{"io/heartbeatLimitMs=10s"} << QStringList();
        // The last value counts, and the key given twice is said.
        QTest::addRow("twice, the last too large")
            << QByteArray("[io]\nheartbeatLimitMs=1000\nheartbeatLimitMs=60000\n")
            << QStringList{"io/heartbeatLimitMs=60000" + allowed} << QStringList()
            << QStringList{"io/heartbeatLimitMs (lines 7, 8)"};
    }
    void heartbeatLimitIsBounded()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, refused);
        QFETCH(QStringList, unreadable);
        QFETCH(QStringList, duplicate);
        MonitorScenario m;
        QVERIFY(m.prepare(ini));
        QVERIFY(m.start());
        // In the language the monitor records in.
        QStringList records;
        for (const QString &what : refused)
            records << Text(Texts::InstallIniRefused).arg(what, QStringLiteral("200..5000"));
        for (const QString &what : unreadable)
            records << Text(Texts::InstallIniUnreadable).arg(what);
        for (const QString &what : duplicate)
            records << Text(Texts::InstallIniDuplicate).arg(what);
        for (const QString &r : records)
            QVERIFY2(m.recordCount(r) == 1, qPrintable(r + "\n" + m.recordLines().join('\n')));
        QCOMPARE(m.core->port()->ioThread()->stallLimitMs(), InstallSettings::kDefaultHeartbeatLimitMs);
        QVERIFY(m.allowClamping());

        const double seconds = m.stallUntilFailSafe(3000);  // the GUI thread (the cycle's) stalls
        QVERIFY2(seconds >= 0, "no clamping cut while the cycle stalled");
        qInfo("io/heartbeatLimitMs %s: stalled cycle cut after %.0f ms", QTest::currentDataTag(), seconds * 1000);
        QVERIFY2(seconds > 1.8 && seconds < 2.5, qPrintable(QString::number(seconds)));
    }

    // A link or a special file in the working folder where the monitor reads a file of its own
    // never holds the start: SN.db is moved aside (recorded) and the factory copy takes its
    // place; a screen picture or a small settings file is refused (logged) and its default
    // used. The mould is judged.
    void specialFilesInTheWorkingFolderNeverHoldTheStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addRow("SN.db, named pipe") << "SN.db" << "fifo";
        QTest::addRow("SN.db, link out of the folder") << "SN.db" << "link out";
        QTest::addRow("screen picture, named pipe") << "images/logo.bmp" << "fifo";
        QTest::addRow("record's day, named pipe") << "time.txt" << "fifo";
        QTest::addRow("group index, named pipe") << "sysadd.txt" << "fifo";
        QTest::addRow("IO names, named pipe") << "name.txt" << "fifo";
        QTest::addRow("statistics day start, named pipe") << "restime.txt" << "fifo";
    }
    void specialFilesInTheWorkingFolderNeverHoldTheStart()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        MonitorScenario m;
        QVERIFY(m.prepare());
        const QString path = m.dir.path(file);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile::remove(path);
        QTemporaryDir outside;
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QVERIFY(QFile::copy(m.dir.path("paraGroup/default/SN.db"), outside.filePath("SN.db")));
            QVERIFY(QFile::link(outside.filePath("SN.db"), path));
        }
        QElapsedTimer t;
        t.start();
        QVERIFY(m.start(MonitorScenario::invertedPolarity));
        qInfo("%s as a %s: the IO link polls %lld ms after the start began", qPrintable(file), qPrintable(kind),
              t.elapsed());
        QVERIFY(t.elapsed() < 15000);
        if (file == "SN.db") {
            const QString line = ParamTexts::serialFileMessage(ParameterManager::instance()->loadReport(), 1);
            QVERIFY(line.contains(QFileInfo(path).absoluteFilePath()));
            QCOMPARE(m.recordCount(line), 1);
            QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
            QCOMPARE(QDir(m.dir.path()).entryList({"SN.db.damaged-*"}, QDir::AllEntries | QDir::System).size(), 1);
        } else if (file.endsWith(".bmp")) {
            QVERIFY(SharedImages::instance().image(QStringLiteral("./images/logo.bmp")).isNull());
        }
        QVERIFY(m.allowClamping());
    }

    // An install.ini that is not a small regular file is damaged: the start neither waits on it
    // nor reads part of it, and every key has its default (the platform actions stay in log
    // mode). (The monitor is not built on these defaults here: they listen on port 502 of every
    // address.)
    void damagedInstallFileNeverHoldsTheStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::addRow("named pipe") << "fifo" << "the file (a named pipe)";
        QTest::addRow("panel mode, then past 64 KiB") << "large" << "the file (larger than 65536 bytes)";
        QTest::addRow("directory") << "directory" << "the file (a directory)";
    }
    void damagedInstallFileNeverHoldsTheStart()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        TestWorkDir dir;
        dir.installWorkingCopies();
        const QString ini = dir.path("install.ini");
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
        else if (kind == "directory")
            QVERIFY(QDir().mkdir(ini));
        else  // read whole, this would run platform actions for real
            dir.writeFile("install.ini", "[platform]\nmode=panel\n; " +
                                             QByteArray(int(InstallSettings::kMaxFileBytes), 'x') + "\n");
        PlatformCommands::instance().setMode(PlatformCommands::Mode::Log);
        QElapsedTimer t;
        t.start();
        ParameterManager::resetForTests();
        Startup::run(QCoreApplication::instance(), dir.path());
        qInfo("install.ini as %s: the start-up steps took %lld ms", qPrintable(kind), t.elapsed());
        QVERIFY2(t.elapsed() < 5000, "the start waited on install.ini");
        QCOMPARE(PlatformCommands::instance().mode(), PlatformCommands::Mode::Log);
        const InstallSettings settings(dir.path());
        QCOMPARE(settings.problems(), QStringList{said});
        QCOMPARE(Text(Texts::InstallIniUnreadable, 1).arg(said), QString("install.ini: %1 cannot be read, the default is used").arg(said));
        ParameterManager::resetForTests();
    }
};

QTEST_MAIN(TestSettingsSafety)
#include "tst_settingssafety.moc"
