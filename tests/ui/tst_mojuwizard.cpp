// The main window offscreen: the state banner, the safety banner and the start/stop button as
// the published cycle state says, in the four languages; and, with the monitor as it starts,
// the password box of a protected stop and the banner of a silent IO board.
#include "app/monitorstatus.h"
#include "params/parammanager.h"
#include "base/language.h"
#include "ui/look.h"
#include "ui/questionbox.h"
#include "base/texts.h"
#include "present/presenttexts.h"
#include "ui/uitexts.h"
#include "windowscenario.h"
#include "app/monitorscenario.h"
#include "ui/dottomdockwidget.h"
#include "ui/menubtnwidget.h"
#include "ui/ngactionspage.h"
#include "ui/notyetpage.h"
#include "ui/camerawgtbox.h"
#include "ui/main_menubtnwidget.h"
#include "present/cyclestatusmodel.h"
#include <QStackedWidget>
#include <QToolButton>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

Q_DECLARE_METATYPE(DetectionState)
Q_DECLARE_METATYPE(DisplayPhase)

class TestMoJuWizard : public QObject {
    Q_OBJECT

    // Starts the monitor (board-sim, the demo set-up) and shows the window over it at
    // 1920 x 1080; the simulated cameras' start-up question is answered no.
    static bool showOverMonitor(MonitorScenario &m, MoJuWizard &w, std::unique_ptr<WindowViews> &views)
    {
        m.window = w.panel();
        if (!m.prepare() || !m.start())
            return false;
        if (!w.questionBox()->isHidden())
            w.questionBox()->noButton()->click();
        views = std::make_unique<WindowViews>(m.core.get());
        w.attach(views.get());
        w.resize(1920, 1080);
        w.show();
        return true;
    }

private slots:
    void initTestCase()
    {
        Look::apply(qApp);
    }
    void cleanup()
    {
        ParameterManager::instance()->setLanguage(0);
    }

    // The window shows what the status model makes of the state (tr texts in their Chinese
    // source: no translator here).
    void stateBanner_data()
    {
        QTest::addColumn<DetectionState>("detection");
        QTest::addColumn<DisplayPhase>("phase");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("stopped") << DetectionState::Stopped << DisplayPhase::Detecting << "停止中" << "#ff0000";
        QTest::newRow("sampling") << DetectionState::Retraining << DisplayPhase::Waiting << "取样中" << "#00ffff";
        QTest::newRow("detecting") << DetectionState::Running << DisplayPhase::Detecting << "检测中" << "#00ff00";
        QTest::newRow("done") << DetectionState::Running << DisplayPhase::Done << "检测完" << "#00ff00";
        QTest::newRow("waiting") << DetectionState::Running << DisplayPhase::Waiting << "等待中" << "#00ff00";
    }
    void stateBanner()
    {
        QFETCH(DetectionState, detection);
        QFETCH(DisplayPhase, phase);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        WindowViews views;  // the window's views without a monitor: the state is set by hand
        MoJuWizard w;
        w.attach(&views);
        CycleState s;
        s.detection = detection;
        s.phase = phase;
        s.cameraCount = 2;
        s.cameraOk = {true, false};
        s.cycleTimeTenths = 25;  // counted in 0.1 s
        s.counters.cameraTotal[0] = 17;
        s.counters.cameraTotal[1] = 9;
        s.counters.cameraNg[1] = 3;
        w.showState(s);
        QCOMPARE(w.stateLabel()->text(), text);
        QVERIFY2(w.stateLabel()->styleSheet().contains(colour), qPrintable(w.stateLabel()->styleSheet()));
    }

    void safetyBanner_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("ngStop");
        QTest::addColumn<QStringList>("texts");  // in English
        QTest::addColumn<QString>("level");
        QTest::newRow("nothing holds the machine") << 0 << false << QStringList{"Machine link normal"} << "ok";
        QTest::newRow("held until a mould OK") << int(MonitorStatus::ClampingHeld) << false
                                               << QStringList{Text(PresentTexts::BannerClampingHeld, 1)} << "hold";
        QTest::newRow("silent board") << int(MonitorStatus::IoBoardSilent) << false
                                      << QStringList{"IO board not answering: clamping cut, alarm on"} << "alarm";
        QTest::newRow("records and clamping held")
            << int(MonitorStatus::RecordsNotWriting | MonitorStatus::ClampingHeld) << false
            << QStringList{Text(PresentTexts::BannerRecordsNotWriting, 1), Text(PresentTexts::BannerClampingHeld, 1)}
            << "alarm";
        QTest::newRow("NG stop, clamping held") << int(MonitorStatus::ClampingHeld) << true
                                                << QStringList{"NG alarm: clamping cut", Text(PresentTexts::BannerClampingHeld, 1)}
                                                << "alarm";
    }
    void safetyBanner()
    {
        QFETCH(int, bits);
        QFETCH(bool, ngStop);
        QFETCH(QStringList, texts);
        QFETCH(QString, level);
        ParameterManager::instance()->setLanguage(1);
        WindowViews views;
        MoJuWizard w;
        w.attach(&views);
        CycleState s;
        s.statusBits = bits;
        s.screen = ngStop ? ScreenMode::NgAlarm : ScreenMode::Monitoring;
        w.showState(s);
        QString shown = w.safetyBanner()->text();
        for (const QString &t : texts) {
            QVERIFY2(shown.contains(t), qPrintable(shown));
            shown = shown.mid(shown.indexOf(t) + t.size());  // in this order
        }
        QCOMPARE(w.safetyBanner()->property("level").toString(), level);
        // Back to a sound machine: the banner says so and is no longer an alarm.
        s.statusBits = 0;
        s.screen = ScreenMode::Monitoring;
        w.showState(s);
        QCOMPARE(w.safetyBanner()->text(), QStringLiteral("Machine link normal"));
        QCOMPARE(w.safetyBanner()->property("level").toString(), QStringLiteral("ok"));
    }

    // With password protection the stop asks for the password first; a wrong one asks again,
    // a cancel leaves detection running and nothing else open.
    void protectedStopWithMonitor()
    {
        WindowScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start([](SysParam &p) {
            p.isPswUsed = 1;
            ParameterManager::setOperatorPassword(p, QStringLiteral("4321"));
        }));
        MoJuWizard *w = m.wizard.get();
        w->resize(1280, 800);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_COMPARE(w->stateLabel()->text(), QStringLiteral("等待中"));
        QTest::mouseClick(w->startStopButton(), Qt::LeftButton);
        QTRY_VERIFY(w->passwordBox()->isVisible());
        QTRY_VERIFY(!w->questionBox()->isVisible());
        WindowScenario::enterPassword(w->passwordBox(), QStringLiteral("0000"));
        QTRY_VERIFY(w->passwordBox()->isVisible());  // wrong: asked again
        QTRY_VERIFY(w->passwordBox()->field()->text().isEmpty());
        QTest::mouseClick(w->passwordBox()->cancelButton(), Qt::LeftButton);
        QTest::qWait(50);
        QTRY_VERIFY(!w->passwordBox()->isVisible());
        QTRY_VERIFY(!w->questionBox()->isVisible());
        QTRY_COMPARE(m.core->commands()->state().detection, DetectionState::Running);
        QTRY_COMPARE(m.core->commands()->state().loginLevel, 0);
        QTRY_COMPARE(w->startStopButton()->property("is_running").toBool(), true);
    }

    // A board that stops answering is on the banner at once, in red; when it answers again the
    // banner follows.
    void silentBoardOnTheBanner()
    {
        WindowScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        MoJuWizard *w = m.wizard.get();
        const QString silent = QString(Text(Texts::IoBoardNotAnswering)).replace(QLatin1String("\r\n"), QLatin1String(" "));
        QTRY_COMPARE(w->safetyBanner()->property("level").toString(), QStringLiteral("hold"));  // until a mould OK
        QVERIFY(!w->safetyBanner()->text().contains(silent));
        m.board.send(QStringLiteral("mute"));
        QTRY_COMPARE_WITH_TIMEOUT(w->safetyBanner()->property("level").toString(), QStringLiteral("alarm"), 5000);
        QVERIFY2(w->safetyBanner()->text().contains(silent), qPrintable(w->safetyBanner()->text()));
        m.board.send(QStringLiteral("unmute"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->safetyBanner()->text().contains(silent), 5000);
        QCOMPARE(w->safetyBanner()->property("level").toString(), QStringLiteral("hold"));
    }

    // The NG alarm view on the window, over the monitor with board-sim: the dock goes, the menu
    // column shows the alarm's actions; "Don't Detect" asks (both cameras shown: all of them),
    // and yes clears the stop: the dock and the menu come back and clamping is allowed.
    void ngAlarmViewOnTheWindow()
    {
        MonitorScenario m;
        std::unique_ptr<WindowViews> views;
        MoJuWizard w;
        QVERIFY(showOverMonitor(m, w, views));
        QVERIFY(m.mouldCycle());
        QVERIFY(m.waitOutputs(false, 0));
        QVERIFY(w.dock()->isVisible());
        QCOMPARE(w.menu()->stack()->currentIndex(), 0);

        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(w.shownState().screen, ScreenMode::NgAlarm, 2000);
        QVERIFY(!w.dock()->isVisible());
        QCOMPARE(w.menu()->stack()->currentIndex(), 1);
        QVERIFY(w.ngActions()->isVisible());
        QCOMPARE(w.safetyBanner()->property("level").toString(), QStringLiteral("alarm"));
        const QString shots = TestWorkDir::binDir() + "/../screenshots";
        QDir().mkpath(shots);
        QVERIFY(w.grab().save(shots + "/window-ngalarm-1920x1080.png"));

        QTest::mouseClick(w.ngActions()->dontDetectButton(), Qt::LeftButton);
        QTRY_VERIFY(!w.questionBox()->isHidden());
        QCOMPARE(w.questionBox()->text().simplified(), QString(Text(Texts::NoDetectAllQuestion)).simplified());
        QTest::mouseClick(w.questionBox()->yesButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.shownState().screen != ScreenMode::NgAlarm, 3000);
        QVERIFY(m.waitOutputs(false, 0));
        QTRY_VERIFY(w.dock()->isVisible());
        QCOMPARE(w.menu()->stack()->currentIndex(), 0);
    }
    // The window follows the published state: entering the NG alarm view for a new NG stop,
    // the panels show the camera the state names (all cameras: the grid), whatever was shown
    // before. Within the same stop the operator's choice stays; the next stop (counted in the
    // state, also without leaving the view) shows the state's camera again.
    void ngViewOpensOnTheShownCamera_data()
    {
        QTest::addColumn<int>("cameras");
        QTest::addColumn<int>("before");  // the camera shown alone before the stop, -1 all
        QTest::addColumn<int>("shown");   // CycleState::shownCamera of the stop
        QTest::addColumn<int>("index");   // the camera the panels show alone, -1 all
        QTest::newRow("two cameras, all shown") << 2 << -1 << 2 << -1;
        QTest::newRow("two cameras, one chosen before") << 2 << 1 << 2 << -1;
        QTest::newRow("two cameras, the stop names camera 2") << 2 << -1 << 1 << 1;
        QTest::newRow("one camera") << 1 << -1 << 0 << 0;
    }
    void ngViewOpensOnTheShownCamera()
    {
        QFETCH(int, cameras);
        QFETCH(int, before);
        QFETCH(int, shown);
        QFETCH(int, index);
        WindowViews::Parts parts;
        parts.stations = QVector<CameraInspectionStation *>(cameras, nullptr);
        WindowViews views(parts);
        MoJuWizard w;
        w.attach(&views);
        w.resize(1280, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        CycleState s;
        s.cameraCount = cameras;
        s.shownCamera = cameras;
        views.status()->setState(s);
        QCOMPARE(w.cameraBox()->shownIndex(), -1);
        if (before >= 0)
            w.cameraBox()->slotChangeCameraLayout(before);
        QCOMPARE(w.cameraBox()->shownIndex(), before);

        s.screen = ScreenMode::NgAlarm;
        s.ngStops = 1;
        s.shownCamera = shown;
        views.status()->setState(s);
        QCOMPARE(w.cameraBox()->shownIndex(), index);
        QVERIFY(!w.dock()->isVisible());
        QCOMPARE(w.menu()->stack()->currentIndex(), 1);
        QVERIFY(w.ngActions()->isVisible());

        // The same stop: the operator's camera stays when the state changes otherwise.
        const int chosen = index == -1 ? 0 : -1;
        w.cameraBox()->slotChangeCameraLayout(chosen);
        s.phase = DisplayPhase::Done;
        views.status()->setState(s);
        QCOMPARE(w.cameraBox()->shownIndex(), chosen);

        // The next stop, without leaving the view.
        s.ngStops = 2;
        views.status()->setState(s);
        QCOMPARE(w.cameraBox()->shownIndex(), index);
        // And after leaving it (monitoring takes the state's camera as the layout changes).
        w.cameraBox()->slotChangeCameraLayout(chosen);
        s.screen = ScreenMode::Monitoring;
        views.status()->setState(s);
        QVERIFY(w.dock()->isVisible());
        w.cameraBox()->slotChangeCameraLayout(chosen);
        s.screen = ScreenMode::NgAlarm;
        s.ngStops = 3;
        views.status()->setState(s);
        QCOMPARE(w.cameraBox()->shownIndex(), index);
    }

    // The settings page open (pagesOpen in the state) when a part is left in the mould: the NG
    // stop closes the pages, the state says so, and the page goes from the screen for the NG
    // alarm view.
    void ngStopClosesOpenPages()
    {
        MonitorScenario m;
        std::unique_ptr<WindowViews> views;
        MoJuWizard w;
        QVERIFY(showOverMonitor(m, w, views));
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(m.mouldCycle());
        QTRY_VERIFY(!w.shownState().pagesOpen);

        QTest::mouseClick(w.menu()->mainPage()->systemButton(), Qt::LeftButton);
        NotYetPage *page = w.menu()->notYetPage();
        QTRY_VERIFY(page->isVisible());
        QTRY_VERIFY(w.menu()->pageShown());
        QTRY_VERIFY(w.shownState().pagesOpen);
        QTRY_VERIFY(m.core->commands()->state().pagesOpen);

        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(w.shownState().screen, ScreenMode::NgAlarm, 2000);
        QTRY_VERIFY(!w.shownState().pagesOpen);
        QTRY_VERIFY(!m.core->commands()->state().pagesOpen);
        QTRY_VERIFY(!page->isVisible());
        QTRY_VERIFY(!w.menu()->pageShown());
        QTRY_VERIFY(w.ngActions()->isVisible());
    }

    // While the pages are open (as the window says through the commands, here right after the
    // cycle started) the cycle refuses what must wait for them: nothing is asked, nothing
    // opens, nothing runs. Closed again, the same command acts.
    void commandsWaitWhilePagesOpen_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("start/stop") << "start/stop";
        QTest::newRow("re-sample") << "re-sample";
        QTest::newRow("mould snapshot") << "mould snapshot";
        QTest::newRow("settings") << "settings";
        QTest::newRow("region editor") << "region editor";
    }
    void commandsWaitWhilePagesOpen()
    {
        QFETCH(QString, command);
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        CycleCommands *commands = m.core->commands();
        int opened = 0;
        auto run = [&] {
            if (command == "start/stop")
                commands->startStop();
            else if (command == "re-sample")
                commands->reTrain();
            else if (command == "mould snapshot")
                commands->manualTrigger(1);
            else if (command == "settings")
                commands->openSettings([&] { ++opened; });
            else
                commands->openRegionEditor([&] { ++opened; });
        };
        commands->setPagesOpen(true);
        m.syncState();
        QVERIFY(commands->state().pagesOpen);
        run();
        m.syncState();  // the commands were taken; what they asked has arrived
        QVERIFY2(m.panel.questions.isEmpty(), qPrintable(m.panel.questions.join('|')));
        QTRY_COMPARE(m.panel.passwordBoxes, 0);
        QCOMPARE(opened, 0);
        QCOMPARE(commands->state().detection, DetectionState::Running);
        QCOMPARE(commands->state().screen, ScreenMode::Monitoring);
        QVERIFY(!commands->state().manualPending);
        QVERIFY(commands->state().pagesOpen);

        commands->setPagesOpen(false);
        m.syncState();
        QVERIFY(!commands->state().pagesOpen);
        QSignalSpy published(commands, &CycleCommands::sigStateChanged);
        auto snapshotTaken = [&published] {
            for (const QList<QVariant> &args : published) {
                const CycleState st = args.at(0).value<CycleState>();
                if (st.manualPending || (st.screen == ScreenMode::ResultShown && st.shownStep == 1))
                    return true;
            }
            return false;
        };
        run();
        if (command == "start/stop" || command == "re-sample")
            QTRY_COMPARE(m.panel.questions.size(), 1);  // answered no: detection runs on
        else if (command == "mould snapshot")
            QTRY_VERIFY(snapshotTaken());  // asked for, or already judged by hand
        else
            QTRY_COMPARE(opened, 1);
        if (command == "region editor")
            QTRY_COMPARE(commands->state().screen, ScreenMode::Editing);
        QCOMPARE(commands->state().detection, DetectionState::Running);
    }
};

QTEST_MAIN(TestMoJuWizard)
#include "tst_mojuwizard.moc"
