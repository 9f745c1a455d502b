// The main window offscreen: the state banner, the safety banner and the start/stop button as
// the published cycle state says, in the four languages; and, with the monitor as it starts,
// the password box of a protected stop and the banner of a silent IO board.
#include "app/monitorstatus.h"
#include "base/language.h"
#include "ui/look.h"
#include "ui/questionbox.h"
#include "ui/uitexts.h"
#include "windowscenario.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

Q_DECLARE_METATYPE(DetectionState)
Q_DECLARE_METATYPE(DisplayPhase)

class TestMoJuWizard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Look::apply(qApp);
    }
    void cleanup()
    {
        languageIndex = 0;
    }

    void stateBanner_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<DetectionState>("detection");
        QTest::addColumn<DisplayPhase>("phase");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("button");
        QTest::newRow("stopped") << 0 << DetectionState::Stopped << DisplayPhase::Detecting << "停止中" << "#FF0000" << "开始检测";
        QTest::newRow("sampling") << 0 << DetectionState::Retraining << DisplayPhase::Waiting << "取样中" << "#00FFFF" << "停止检测";
        QTest::newRow("detecting") << 0 << DetectionState::Running << DisplayPhase::Detecting << "检测中" << "#00FF00" << "停止检测";
        QTest::newRow("done") << 0 << DetectionState::Running << DisplayPhase::Done << "检测完" << "#00FF00" << "停止检测";
        QTest::newRow("waiting") << 0 << DetectionState::Running << DisplayPhase::Waiting << "等待中" << "#00FF00" << "停止检测";
        QTest::newRow("English stopped") << 1 << DetectionState::Stopped << DisplayPhase::Waiting << "Stopped" << "#FF0000" << "Start";
        QTest::newRow("traditional sampling") << 2 << DetectionState::Retraining << DisplayPhase::Waiting << "取樣中" << "#00FFFF" << "停止檢測";
        QTest::newRow("Japanese waiting") << 3 << DetectionState::Running << DisplayPhase::Waiting << "待機中" << "#00FF00" << "検査停止";
    }
    void stateBanner()
    {
        QFETCH(int, language);
        QFETCH(DetectionState, detection);
        QFETCH(DisplayPhase, phase);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        QFETCH(QString, button);
        languageIndex = language;
        MoJuWizard w;
        CycleState s;
        s.detection = detection;
        s.phase = phase;
        s.cameraCount = 2;
        s.cameraOk = {true, false};
        s.cycleTimeMs = 2500;
        s.counters.total = 17;
        s.counters.ng = 3;
        s.counters.cameraTotal[0] = 17;
        w.showState(s);
        QCOMPARE(w.stateLabel()->text(), text);
        QVERIFY2(w.stateLabel()->styleSheet().contains(colour, Qt::CaseInsensitive), qPrintable(w.stateLabel()->styleSheet()));
        QCOMPARE(w.startStopButton()->text(), button);
        QCOMPARE(w.startStopButton()->property("is_running").toBool(), detection != DetectionState::Stopped);
        QVERIFY(w.cycleLabel()->text().contains(QLatin1String(" 2.5")));
        QVERIFY(w.countersLabel()->text().contains(QLatin1String("17")));
        QVERIFY(w.countersLabel()->text().contains(QLatin1String("3")));
        const QList<QLabel *> tiles = w.findChildren<QLabel *>(QStringLiteral("_lab_result"));
        QCOMPARE(tiles.size(), 2);
        QCOMPARE(tiles[0]->property("result").toString(), QStringLiteral("ok"));
        QCOMPARE(tiles[1]->property("result").toString(), QStringLiteral("ng"));
        QVERIFY(tiles[1]->text().endsWith(QLatin1String("NG")));
        // Nothing judged yet: neither OK nor NG.
        s.cameraOk = {true, true};
        s.counters.cameraTotal[0] = 0;
        w.showState(s);
        QCOMPARE(tiles[0]->property("result").toString(), QStringLiteral("none"));
        QVERIFY(!tiles[0]->text().contains(QLatin1String("OK")));
    }

    void safetyBanner_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("ngStop");
        QTest::addColumn<QStringList>("texts");  // in English
        QTest::addColumn<QString>("level");
        QTest::newRow("nothing holds the machine") << 0 << false << QStringList{"Machine link normal"} << "ok";
        QTest::newRow("held until a mould OK") << int(MonitorStatus::ClampingHeld) << false << QStringList{"Clamping held cut"} << "hold";
        QTest::newRow("silent board") << int(MonitorStatus::IoBoardSilent) << false << QStringList{"IO board not answering"} << "alarm";
        QTest::newRow("camera lost and clamping held")
            << int(MonitorStatus::CameraLost | MonitorStatus::ClampingHeld) << false << QStringList{"Camera lost", "Clamping held cut"}
            << "alarm";
        QTest::newRow("settings damaged") << int(MonitorStatus::ParamsDamaged) << false
                                          << QStringList{"Settings damaged: detection stopped"} << "alarm";
        QTest::newRow("NG stop, clamping held") << int(MonitorStatus::ClampingHeld) << true
                                                << QStringList{"NG alarm: clamping cut", "Clamping held cut"} << "alarm";
    }
    void safetyBanner()
    {
        QFETCH(int, bits);
        QFETCH(bool, ngStop);
        QFETCH(QStringList, texts);
        QFETCH(QString, level);
        languageIndex = 1;
        MoJuWizard w;
        CycleState s;
        s.statusBits = bits;
        s.screen = ngStop ? ScreenMode::NgAlarm : ScreenMode::Monitoring;
        w.showState(s);
        QCOMPARE(w.startStopButton()->isEnabled(), !ngStop);
        for (const QString &t : texts)
            QVERIFY2(w.safetyBanner()->text().contains(t), qPrintable(w.safetyBanner()->text()));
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
        QTRY_COMPARE(w->stateLabel()->text(), Text(UiTexts::StateWaiting));
        QTest::mouseClick(w->startStopButton(), Qt::LeftButton);
        QVERIFY(w->passwordBox()->isVisible());
        QVERIFY(!w->questionBox()->isVisible());
        WindowScenario::enterPassword(w->passwordBox(), QStringLiteral("0000"));
        QTRY_VERIFY(w->passwordBox()->isVisible());  // wrong: asked again
        QVERIFY(w->passwordBox()->field()->text().isEmpty());
        QTest::mouseClick(w->passwordBox()->cancelButton(), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(!w->passwordBox()->isVisible());
        QVERIFY(!w->questionBox()->isVisible());
        QCOMPARE(m.core->commands()->state().detection, DetectionState::Running);
        QCOMPARE(m.core->commands()->state().loginLevel, 0);
        QCOMPARE(w->startStopButton()->property("is_running").toBool(), true);
    }

    // A board that stops answering is on the banner at once, in red; when it answers again the
    // banner follows.
    void silentBoardOnTheBanner()
    {
        WindowScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        MoJuWizard *w = m.wizard.get();
        const QString silent = Text(UiTexts::SafetyIoBoardSilent);
        QTRY_COMPARE(w->safetyBanner()->property("level").toString(), QStringLiteral("hold"));  // until a mould OK
        QVERIFY(!w->safetyBanner()->text().contains(silent));
        m.board.send(QStringLiteral("mute"));
        QTRY_COMPARE_WITH_TIMEOUT(w->safetyBanner()->property("level").toString(), QStringLiteral("alarm"), 5000);
        QVERIFY2(w->safetyBanner()->text().contains(silent), qPrintable(w->safetyBanner()->text()));
        m.board.send(QStringLiteral("unmute"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->safetyBanner()->text().contains(silent), 5000);
        QCOMPARE(w->safetyBanner()->property("level").toString(), QStringLiteral("hold"));
    }
};

QTEST_MAIN(TestMoJuWizard)
#include "tst_mojuwizard.moc"
