// The operator answers questions and the password box later, on the screen's own time, while
// the machine goes on. Through the monitor as it starts, with board-sim on a pty: an answer
// acts only on what it was asked about, and clamping stays a verdict's.
#include "app/cyclecommands.h"
#include "params/parammanager.h"
#include "base/texts.h"
#include "platform/platformcommands.h"
#include "monitorscenario.h"

class TestOperatorAnswers : public QObject {
    Q_OBJECT

    static void protectedByPassword(SysParam &p)
    {
        p.isPswUsed = 1;
        ParameterManager::setOperatorPassword(p, "4321");
    }

    static bool ngStop(MonitorScenario &m)
    {
        m.partLeft(true);
        if (!m.mouldCycle())
            return false;
        QElapsedTimer t;
        t.start();
        while (m.core->commands()->state().screen != ScreenMode::NgAlarm && t.elapsed() < 2000)
            QTest::qWait(10);
        return m.core->commands()->state().screen == ScreenMode::NgAlarm && m.waitOutputs(true, 1);
    }

    // The door opened and closed: the NG view re-detects the mould.
    static void doorCycle(MonitorScenario &m)
    {
        m.release(MonitorScenario::DoorClosed);
        QTest::qWait(400);
        m.press(MonitorScenario::DoorClosed);
    }

private slots:
    void initTestCase() { ParameterManager::instance()->setLanguage(1); }

    // "Don't detect" asked during one NG stop and answered yes after the mould was cleared, a
    // door cycle re-detected it and a new NG stop came: the late answer changes nothing. Asked
    // anew, the same answer clears the stop.
    void lateAnswerActsOnlyOnItsOwnNgStop()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start(protectedByPassword));
        CycleCommands *commands = m.core->commands();
        QSignalSpy published(commands, &CycleCommands::sigStateChanged);
        QVERIFY(m.mouldCycle());
        QVERIFY(m.waitOutputs(false, 0));
        QVERIFY(ngStop(m));
        QVERIFY(!published.isEmpty());
        QCOMPARE(published.last().at(0).value<CycleState>().screen, ScreenMode::NgAlarm);

        m.panel.deferAnswers = true;
        commands->dontDetect();
        QTRY_COMPARE(m.panel.passwordBoxes, 1);
        QTest::qWait(300);  // passes go on while the box is up
        QVERIFY(m.panel.answerPassword(QStringLiteral("4321")));
        QTRY_COMPARE(m.panel.questions.size(), 1);  // both cameras shown: "all cameras?"
        QVERIFY(m.panel.openQuestion);

        // Meanwhile: the mould is cleared, the door re-detects it OK, clamping is allowed...
        m.partLeft(false);
        doorCycle(m);
        QTRY_COMPARE_WITH_TIMEOUT(commands->state().screen, ScreenMode::ResultShown, 3000);
        QVERIFY(m.waitOutputs(false, 0));
        // ...and a new part is left: a new NG stop.
        QVERIFY(ngStop(m));
        const int before = m.board.lineCount();

        QVERIFY(m.panel.answerQuestion(true));
        QTest::qWait(600);
        QTRY_COMPARE(commands->state().screen, ScreenMode::NgAlarm);
        QTRY_COMPARE(commands->state().detection, DetectionState::Stopped);
        QVERIFY(!m.clampingAllowedSince(before));
        QVERIFY(m.alarmOn());
        QCOMPARE(m.recordCount(Text(Texts::AllCamerasNoDetect)), 0);

        // The operator asks again for this stop: now the answer acts.
        commands->dontDetect();
        QTRY_COMPARE(m.panel.passwordBoxes, 1);  // still logged in
        QTRY_COMPARE(m.panel.questions.size(), 2);
        QVERIFY(m.panel.answerQuestion(true));
        QTRY_VERIFY_WITH_TIMEOUT(commands->state().screen != ScreenMode::NgAlarm, 2000);
        QCOMPARE(m.recordCount(Text(Texts::AllCamerasNoDetect)), 1);
        QVERIFY(m.waitOutputs(false, 0));
    }

    // The stop question is answered yes only after an NG stop came: the machine stays in the
    // NG stop (not an operator's stop, which would let it run as without the monitor). A
    // cancelled password box asks nothing; a wrong password brings the box back.
    void stopAnswerAfterAnNgStop_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addRow("NG stop") << "ng";
        QTest::addRow("nothing") << "";
    }
    void stopAnswerAfterAnNgStop()
    {
        QFETCH(QString, between);
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start(protectedByPassword));
        CycleCommands *commands = m.core->commands();
        QVERIFY(m.mouldCycle());
        QVERIFY(m.waitOutputs(false, 0));

        m.panel.deferAnswers = true;
        commands->startStop();
        QVERIFY(m.panel.answerPassword(QString()));  // cancelled
        QVERIFY(m.panel.questions.isEmpty());
        commands->startStop();
        QVERIFY(m.panel.answerPassword(QStringLiteral("wrong")));
        QTRY_COMPARE(m.panel.passwordBoxes, 3);  // asked again after a wrong password, saying so
        QTRY_COMPARE(m.panel.passwordNotices, (QStringList{QString(), QString(), Text(Texts::PasswordWrong)}));
        QTRY_COMPARE(m.recordCount(Text(Texts::PasswordWrong)), 1);  // counted where it can be read
        QVERIFY(m.panel.answerPassword(QStringLiteral("4321")));
        QTRY_COMPARE(m.panel.questions.size(), 1);
        QTRY_COMPARE(commands->state().loginLevel, 1);

        if (between == "ng")
            QVERIFY(ngStop(m));
        else
            QVERIFY(m.mouldCycle());
        QVERIFY(m.panel.answerQuestion(true));
        QTest::qWait(300);
        const QString stopped = QCoreApplication::translate("MoJuWizard", "手动设置停止检测");
        if (between == "ng") {
            QTRY_COMPARE(commands->state().screen, ScreenMode::NgAlarm);
            QCOMPARE(m.recordCount(stopped), 0);
            QVERIFY(m.waitOutputs(true, 1));
        } else {
            QTRY_COMPARE(commands->state().detection, DetectionState::Stopped);
            QCOMPARE(m.recordCount(stopped), 1);
        }

        // Start/stop again: ignored in the NG view; a stopped monitor starts without a question.
        commands->startStop();
        QTRY_COMPARE(m.panel.questions.size(), 1);
        QTRY_COMPARE(commands->state().detection, between == "ng" ? DetectionState::Stopped : DetectionState::Running);
        QTRY_COMPARE(commands->state().screen, between == "ng" ? ScreenMode::NgAlarm : ScreenMode::Monitoring);
    }

    // "Add as template" in the NG alarm view: refused while all cameras are shown; for the
    // shown NG camera its frame becomes a template of the stopped step and the step is judged
    // again; with both cameras' parts learned, the stop ends and clamping is allowed.
    void addAsTemplateForTheShownNgCamera()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start([](SysParam &p) {
            p.maxTemplates = 5;
            p.amplify = 0;  // the band spans the templates' grey levels: a learned part fits
        }));
        CycleCommands *commands = m.core->commands();
        QVERIFY(m.mouldCycle());
        QVERIFY(m.waitOutputs(false, 0));
        QVERIFY(ngStop(m));
        m.panel.answer = true;

        commands->addAsTemplate();  // both cameras shown
        QTRY_COMPARE(m.panel.current, Text(Texts::SwitchToAlarmCamera));
        QVERIFY(m.panel.questions.isEmpty());

        const int before = m.board.lineCount();
        commands->showCamera(0);
        commands->addAsTemplate();
        QTRY_COMPARE(m.panel.questions.size(), 1);
        QCOMPARE(m.recordCount(Text(Texts::TemplateAdded).arg(1)), 1);
        QVERIFY(QFile::exists(m.dir.path("cammer12/template1.bmp")));
        // Camera 2 still sees the part: the stop stays.
        QTRY_COMPARE(commands->state().screen, ScreenMode::NgAlarm);
        QTRY_VERIFY(commands->state().cameraOk.value(0));
        QTRY_VERIFY(!commands->state().cameraOk.value(1));

        commands->showCamera(1);
        commands->addAsTemplate();
        QTRY_VERIFY_WITH_TIMEOUT(commands->state().screen != ScreenMode::NgAlarm, 2000);
        QVERIFY(m.waitOutputs(false, 0));
        QVERIFY(m.clampingAllowedSince(before));
        // The learned part is judged OK from now on.
        QVERIFY(m.mouldCycle());
        QVERIFY(m.waitOutputs(false, 0));
        QTRY_VERIFY(commands->state().screen != ScreenMode::NgAlarm);
    }

    // The NG alarm view's picture sources: the templates only after a login (a cancelled box
    // chooses nothing); any source but the live picture silences the alarm, the live picture
    // leaves it sounding. Clamping stays cut whatever is looked at.
    void ngViewSources_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("login");
        QTest::addColumn<bool>("alarmAfter");
        QTest::addRow("templates") << 0 << true << false;
        QTest::addRow("live") << 1 << false << true;
        QTest::addRow("latest NG pictures") << 2 << false << false;
        QTest::addRow("OK record") << 3 << false << false;
        QTest::addRow("NG record") << 4 << false << false;
    }
    void ngViewSources()
    {
        QFETCH(int, source);
        QFETCH(bool, login);
        QFETCH(bool, alarmAfter);
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start(protectedByPassword));
        CycleCommands *commands = m.core->commands();
        QVERIFY(m.mouldCycle());
        QVERIFY(m.waitOutputs(false, 0));
        QVERIFY(ngStop(m));
        m.panel.deferAnswers = true;
        int chosen = 0;
        if (login) {
            commands->chooseNgViewSource(source, [&] { ++chosen; });
            QTRY_COMPARE(m.panel.passwordBoxes, 1);
            QVERIFY(m.panel.answerPassword(QString()));  // cancelled
            QTest::qWait(300);
            QCOMPARE(chosen, 0);
            QVERIFY(m.waitOutputs(true, 1));
            commands->chooseNgViewSource(source, [&] { ++chosen; });
            QTRY_COMPARE(m.panel.passwordBoxes, 2);
            QVERIFY(m.panel.answerPassword(QStringLiteral("4321")));
        } else {
            commands->chooseNgViewSource(source, [&] { ++chosen; });
        }
        QTRY_COMPARE(chosen, 1);
        if (!login)
            QCOMPARE(m.panel.passwordBoxes, 0);
        QVERIFY(m.waitOutputs(true, alarmAfter ? 1 : 0));
        QCOMPARE(commands->state().screen, ScreenMode::NgAlarm);
    }

    // Templates deleted through the cycle in the NG alarm view: the first template never goes;
    // another goes from the disk and the record says which.
    void templateDeletion()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start([](SysParam &p) { p.maxTemplates = 5; }));
        CycleCommands *commands = m.core->commands();
        QVERIFY(m.mouldCycle());
        QVERIFY(m.waitOutputs(false, 0));
        QVERIFY(ngStop(m));
        m.panel.answer = true;
        commands->showCamera(0);
        commands->addAsTemplate();
        const QString added = m.dir.path("cammer12/template1.bmp");
        QTRY_VERIFY(QFile::exists(added));
        const int step = 1;

        QVector<int> answers;
        commands->deleteTemplate(0, step, 0, [&](bool deleted) { answers << deleted; });
        QTRY_COMPARE(answers.size(), 1);
        QCOMPARE(answers[0], 0);
        QVERIFY(QFile::exists(m.dir.path("cammer12/template0.bmp")));
        commands->deleteTemplate(0, step, 1, [&](bool deleted) { answers << deleted; });
        QTRY_COMPARE(answers.size(), 2);
        QCOMPARE(answers[1], 1);
        QVERIFY(!QFile::exists(added));
        QTRY_COMPARE(m.recordCount(Text(Texts::TemplateDeleted).arg(1).arg(2)), 1);
        QCOMPARE(m.recordCount(Text(Texts::TemplateDeleted).arg(1).arg(1)), 0);
        // Slot 1 is empty now: deleting it again is refused and not recorded.
        commands->deleteTemplate(0, step, 1, [&](bool deleted) { answers << deleted; });
        QTRY_COMPARE(answers.size(), 3);
        QCOMPARE(answers[2], 0);
        QCOMPARE(m.recordCount(Text(Texts::TemplateDeleted).arg(1).arg(2)), 1);
        QCOMPARE(commands->state().screen, ScreenMode::NgAlarm);
        QVERIFY(m.waitOutputs(true));
    }

    // The settings button drops an advanced login to the operator's level (1 with password
    // protection, 0 without) before it opens anything; in the NG alarm view nothing opens.
    void settingsLowerAnAdvancedLogin_data()
    {
        QTest::addColumn<bool>("protectedByPassword");
        QTest::addColumn<int>("level");
        QTest::addRow("password protection on") << true << 1;
        QTest::addRow("password protection off") << false << 0;
    }
    void settingsLowerAnAdvancedLogin()
    {
        QFETCH(bool, protectedByPassword);
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start([protectedByPassword](SysParam &p) { p.isPswUsed = protectedByPassword ? 1 : 0; }));
        CycleCommands *commands = m.core->commands();
        const QString hour = QDateTime::currentDateTime().toString(QStringLiteral("MMddhh"));
        QVERIFY(m.login(protectedByPassword ? QStringLiteral("8888") + hour : QStringLiteral("8888")));
        QTRY_COMPARE(commands->state().loginLevel, 2);
        int opened = 0;
        commands->openSettings([&] { ++opened; });
        QTRY_COMPARE(opened, 1);
        QTEST(commands->state().loginLevel, "level");
        QTRY_COMPARE(m.panel.passwordBoxes, 0);

        QVERIFY(m.mouldCycle());
        QVERIFY(ngStop(m));
        commands->openSettings([&] { ++opened; });
        commands->openRegionEditor([&] { ++opened; });
        QCOMPARE(opened, 1);
    }

    // The region editor opens after the password box (answered later) and its return resumes
    // monitoring.
    void regionEditorOpensAfterTheLogin()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start(protectedByPassword));
        CycleCommands *commands = m.core->commands();
        m.panel.deferAnswers = true;
        int opened = 0;
        commands->openRegionEditor([&] { ++opened; });
        QCOMPARE(opened, 0);
        QTRY_COMPARE(commands->state().screen, ScreenMode::Monitoring);
        QVERIFY(m.panel.answerPassword(QStringLiteral("4321")));
        QTRY_COMPARE(opened, 1);
        QTRY_COMPARE(commands->state().screen, ScreenMode::Editing);
        QTRY_COMPARE(m.panel.modes.last(), ScreenMode::Editing);
        commands->closeRegionEditor();
        QTRY_COMPARE(commands->state().screen == ScreenMode::Editing, false);
        QTRY_COMPARE(m.panel.modes.last(), ScreenMode::Monitoring);
        QTRY_COMPARE(commands->state().detection, DetectionState::Running);
        // The templates are reloaded when the result display ends; the next mould verdict then
        // allows clamping.
        QTRY_COMPARE_WITH_TIMEOUT(commands->state().screen, ScreenMode::Monitoring, 3000);
        QVERIFY(m.mouldCycle());
        QVERIFY(m.waitOutputs(false, 0));
    }

    // The power-off offered after a new camera order: each answer comes later; yes cuts
    // clamping on the board before anything else, then the second answer restarts or powers off
    // (recorded only: the platform layer runs nothing here).
    void powerOffAfterTheCameraOrder_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("actions");
        QTest::addRow("no power-off") << QList<bool>{false} << QStringList{};
        QTest::addRow("restart") << QList<bool>{true, true} << QStringList{"sync", "restart"};
        QTest::addRow("power off") << QList<bool>{true, false} << QStringList{"sync", "poweroff"};
    }
    void powerOffAfterTheCameraOrder()
    {
        QFETCH(QList<bool>, answers);
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        QVERIFY(m.mouldCycle());
        QVERIFY(m.waitOutputs(false, 0));
        PlatformCommands &platform = PlatformCommands::instance();
        platform.clearRecorded();
        m.panel.deferAnswers = true;
        m.core->offerPowerOff();
        QTRY_COMPARE(m.panel.questions.size(), 1);
        QVERIFY(platform.recorded().isEmpty());
        QVERIFY(m.panel.answerQuestion(answers[0]));
        if (answers[0]) {
            QVERIFY(m.waitOutputs(true));
            QCOMPARE(m.recordCount(Text(Texts::PowerOffManually)), 1);
            QTRY_COMPARE(m.panel.questions.size(), 2);
            QVERIFY(m.panel.answerQuestion(answers[1]));
        } else {
            QTRY_COMPARE(m.panel.questions.size(), 1);
            QCOMPARE(m.recordCount(Text(Texts::PowerOffManually)), 0);
        }
        QTEST(platform.recordedKinds(), "actions");
    }

    // Stop pressed while the re-sampling question is open: the stop is refused with a message
    // (it would take the open question's place and answer it no unseen); the open question still
    // acts when it is answered, and the stop asks once no question is open.
    void stopWhileAQuestionIsOpen()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        CycleCommands *commands = m.core->commands();
        QVERIFY(m.mouldCycle());
        m.panel.deferAnswers = true;
        commands->reTrain();
        QTRY_COMPARE(m.panel.questions.size(), 1);
        commands->startStop();
        QTRY_VERIFY(m.panel.messages.contains(Text(Texts::AnswerOpenQuestion)));
        QTest::qWait(200);
        QCOMPARE(m.panel.questions.size(), 1);  // no second question took its place
        QVERIFY(m.panel.answerQuestion(true));
        QTRY_COMPARE(commands->state().detection, DetectionState::Retraining);
        commands->startStop();
        QTRY_COMPARE(m.panel.questions.size(), 2);
        QVERIFY(m.panel.answerQuestion(true));
        QTRY_COMPARE(commands->state().detection, DetectionState::Stopped);
    }

    // A re-sampling ends on the page it opens: "done" takes the new templates, "discard" brings
    // back the ones of before, byte for byte; either way monitoring resumes and the next mould
    // is judged (never the NG alarm's state outside an NG stop).
    void resampleTakenOrDiscarded_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::newRow("done") << false;
        QTest::newRow("discard") << true;
    }
    void resampleTakenOrDiscarded()
    {
        QFETCH(bool, discard);
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        m.partLeft(false);  // the cameras show the clean mould on every trigger
        CycleCommands *commands = m.core->commands();
        const QMap<QString, QByteArray> before = templateFiles(m);
        QVERIFY(!before.isEmpty());

        m.panel.answer = true;
        commands->reTrain();
        QTRY_COMPARE(commands->state().detection, DetectionState::Retraining);
        m.panel.answer = false;
        // Deleting every template also took the simulated cameras' pictures (they replay the
        // template folders of step 5): the cavity is put back in front of them.
        m.partLeft(false);
        // Mould openings sample (nothing is judged or counted meanwhile).
        for (int i = 0; i < 3 && commands->state().screen != ScreenMode::Editing; ++i) {
            m.press(MonitorScenario::MouldOpen);
            (void)QTest::qWaitFor([&] { return commands->state().screen == ScreenMode::Editing; }, 4000);
            m.release(MonitorScenario::MouldOpen);
            QTest::qWait(300);
        }
        QTRY_COMPARE(commands->state().screen, ScreenMode::Editing);
        QCOMPARE(commands->state().detection, DetectionState::Retraining);
        const QMap<QString, QByteArray> sampled = templateFiles(m);
        QVERIFY(sampled != before);
        QVERIFY(m.clampingCut());

        if (discard)
            commands->discardResample();
        else
            commands->closeRegionEditor();
        QTRY_COMPARE(commands->state().detection, DetectionState::Running);
        QTRY_COMPARE_WITH_TIMEOUT(commands->state().screen, ScreenMode::Monitoring, 3000);
        QCOMPARE(templateFiles(m), discard ? before : sampled);
        QVERIFY(QDir(m.dir.path("cammer11")).entryList({"kept"}, QDir::Dirs).isEmpty());
        QTRY_COMPARE(m.recordCount(Text(discard ? Texts::ResampleDiscarded : Texts::ResampleTaken)), 1);
        // The templates in use judge the clean mould good; a part left is still found.
        QVERIFY(m.allowClamping());
        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(commands->state().screen, ScreenMode::NgAlarm, 3000);
        QVERIFY(m.waitOutputs(true, 1));  // clamping cut, the alarm on
    }

private:
    // The template files of every camera's steps, by name.
    static QMap<QString, QByteArray> templateFiles(MonitorScenario &m)
    {
        QMap<QString, QByteArray> files;
        for (const char *folder : {"cammer11", "cammer12", "cammer21", "cammer22"}) {
            const QDir dir(m.dir.path(folder));
            for (const QString &name : dir.entryList({"template*.bmp", "ignorepoint.bmp"}, QDir::Files)) {
                QFile f(dir.filePath(name));
                if (f.open(QIODevice::ReadOnly))
                    files.insert(QStringLiteral("%1/%2").arg(folder, name), f.readAll());
            }
        }
        return files;
    }
};

QTEST_MAIN(TestOperatorAnswers)
#include "tst_operatoranswers.moc"
