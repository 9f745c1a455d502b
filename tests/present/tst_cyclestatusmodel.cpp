// The main window's view of the cycle: texts, colours and the banner from the published state,
// in the languages of the tables and of the English translator file.
#include "app/monitorstatus.h"
#include "params/parammanager.h"
#include "base/language.h"
#include "base/texts.h"
#include "common/testworkdir.h"
#include "present/cyclestatusmodel.h"
#include "present/presenttexts.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

// Qt Test fixture in which each `_data` slot fills a table of rows, QtTest runs the matching slot
// once per row, and QTEST compares a value against the named column of the current row. The
// translator is a member so it stays installed for every test after initTestCase.
class TestCycleStatusModel : public QObject {
    Q_OBJECT

    QTranslator m_english;

private slots:
    // Runs once before any test. A missing .qm file fails the whole run here. The parameter
    // language is set to 1, which the English expected strings in stateLine and dockTexts rely on,
    // and banner sets it back to 1 after each row.
    void initTestCase()
    {
        QVERIFY(m_english.load(TestWorkDir::binDir() + "/Translator/tr_en.qm"));
        QCoreApplication::installTranslator(&m_english);
        ParameterManager::instance()->setLanguage(1);
    }

    // Rows for cameraLine and stateColor. Camera index 1 prints as "Camera 2". A countdown of
    // 1.2345 shows as "1.23" with two decimals, while 0.02 adds nothing to the line. Step 2 has no
    // step name, leaving a double space, and multiSide with step 3 gives "R-Mould". Colours by
    // row: stopped is red, re-sampling is cyan, all others are green.
    void stateLine_data()
    {
        QTest::addColumn<int>("detection");
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("multiSide");
        QTest::addColumn<double>("countdown");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("colour");
        QTest::addRow("waiting") << 1 << 3 << 1 << false << 0.0 << "Camera 2 Mould Waiting" << "#00ff00";
        QTest::addRow("delay counting") << 1 << 1 << 0 << false << 1.2345 << "Camera 2 Product Detecting 1.23" << "#00ff00";
        QTest::addRow("countdown too small") << 1 << 1 << 0 << false << 0.02 << "Camera 2 Product Detecting" << "#00ff00";
        QTest::addRow("judged, right mould") << 1 << 2 << 3 << true << 0.0 << "Camera 2 R-Mould Detected" << "#00ff00";
        QTest::addRow("no step name past 1") << 1 << 3 << 2 << false << 0.0 << "Camera 2  Waiting" << "#00ff00";
        QTest::addRow("stopped") << 3 << 1 << 1 << false << 0.0 << "Camera 2 Mould Stopped" << "#ff0000";
        QTest::addRow("re-sampling") << 2 << 3 << 1 << false << 0.0 << "Camera 2 Mould Sampling" << "#00ffff";
    }
    // Starts from a default CycleState and overrides only the fetched fields, so every other field
    // keeps its default.
    void stateLine()
    {
        QFETCH(int, detection);
        QFETCH(int, phase);
        QFETCH(int, step);
        QFETCH(bool, multiSide);
        QFETCH(double, countdown);
        CycleState s;
        s.detection = DetectionState(detection);
        s.phase = DisplayPhase(phase);
        s.currentDetect = step;
        // Only the second value of the countdown pair is what the line shows; the first stays 0.0
        // in every row.
        s.countdown = {0.0, countdown};
        CycleStatusModel model;
        model.setState(s);
        QTEST(model.cameraLine(1, multiSide), "line");
        QTEST(model.stateColor().name(), "colour");
    }

    // The changed signal, the cycle-time text and the start/stop button state. A default
    // CycleState counts as running, so the button offers "Stop".
    void dockTexts()
    {
        CycleStatusModel model;
        QSignalSpy changed(&model, &CycleStatusModel::changed);
        CycleState s;
        // 123 tenths gives "Cycle 12.3s".
        s.cycleTimeTenths = 123;  // counted in 0.1 s
        model.setState(s);
        model.setState(s);  // the same state again is no change
        // One emit for two identical setState calls shows that setState compares with the stored
        // state before emitting. The later Stopped update comes after this count and is not
        // checked.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model.cycleTimeText(), QStringLiteral("Cycle 12.3s"));
        QCOMPARE(model.startStopText(), QStringLiteral("Stop"));
        QVERIFY(model.startStopRunning());
        s.detection = DetectionState::Stopped;
        model.setState(s);
        QCOMPARE(model.startStopText(), QStringLiteral("Start"));
        QVERIFY(!model.startStopRunning());
    }

    // Every condition that holds the machine has its own line, faults before the clamping hold,
    // in the chosen language.
    void banner_data()
    {
        // bits is an OR of MonitorStatus flags put into statusBits, and lines is the whole banner
        // in order. Lines taken from Texts are expected after simplified(), so the banner
        // collapses their whitespace, while PresentTexts lines are expected unchanged.
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("camerasOk");
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("fault");
        QTest::addColumn<bool>("ngStop");
        using namespace MonitorStatus;
        // An empty state gives an empty banner that is not a fault.
        QTest::addRow("nothing") << 0 << true << 1 << QStringList() << false << false;
        // Clamping held on its own is shown but is not a fault.
        QTest::addRow("held only") << int(ClampingHeld) << true << 1
                                   << QStringList{Text(PresentTexts::BannerClampingHeld, 1)} << false << false;
        QTest::addRow("board silent, held") << int(IoBoardSilent | ClampingHeld) << true << 1
                                            << QStringList{Text(Texts::IoBoardNotAnswering, 1).simplified(),
                                                           Text(PresentTexts::BannerClampingHeld, 1)}
                                            << true << false;
        // A cleared camerasOk with the CameraLost bit gives a single CameraUnavailable line,
        // marked as a fault.
        QTest::addRow("camera lost, japanese") << int(CameraLost) << false << 3
                                               << QStringList{Text(Texts::CameraUnavailable, 3).simplified()} << true << false;
        // The restored-settings line takes one argument; since the state carries no copy time, the
        // CopyTimeUnknown text fills it.
        QTest::addRow("records, restored, chinese")
            << int(RecordsNotWriting | ParamsRestored) << true << 0
            << QStringList{Text(PresentTexts::BannerRecordsNotWriting, 0), Text(PresentTexts::BannerParamsRestored, 0).arg(Text(Texts::CopyTimeUnknown, 0))}
            << true << false;
        // The NG stop comes from the NgAlarm screen, not from a bit, and its line comes before the
        // I/O-board and clamping lines.
        QTest::addRow("NG stop before all")
            << int(ClampingHeld | IoBoardSilent) << true << 1
            << QStringList{Text(PresentTexts::BannerNgStop, 1), Text(Texts::IoBoardNotAnswering, 1).simplified(),
                           Text(PresentTexts::BannerClampingHeld, 1)}
            << true << true;
        // Damaged settings come before the board's not-applying line.
        QTest::addRow("damaged first") << int(ParamsDamaged | IoBoardNotApplying) << true << 2
                                       << QStringList{Text(PresentTexts::BannerParamsDamaged, 2),
                                                      Text(Texts::IoBoardNotApplying, 2).simplified()}
                                       << true << false;
    }
    // The row's language must be set before setState and banner(), because the texts are produced
    // in the language current at that time.
    void banner()
    {
        QFETCH(bool, ngStop);
        QFETCH(int, bits);
        QFETCH(bool, camerasOk);
        QFETCH(int, language);
        ParameterManager::instance()->setLanguage(language);
        CycleState s;
        s.statusBits = bits;
        s.camerasOk = camerasOk;
        s.screen = ngStop ? ScreenMode::NgAlarm : ScreenMode::Monitoring;
        CycleStatusModel model;
        model.setState(s);
        QStringList lines = model.banner();
        // Set back before the checks, because a failed QTEST returns from the slot at once and
        // would otherwise leave later tests in this row's language.
        ParameterManager::instance()->setLanguage(1);
        QTEST(lines, "lines");
        QTEST(model.bannerIsFault(), "fault");
    }

    // Detection stopped by the operator has its own look: an amber banner saying the mould is
    // not protected and no verdict badge; an NG stop (also stopped) keeps its red banner and
    // its NG badge; damaged settings say the stop in their own line.
    void stoppedDetectionHasItsOwnLook_data()
    {
        // Camera 2 holds the badge column and camera 1 holds okBadge; the slot gives them verdicts
        // false and true.
        QTest::addColumn<int>("detection");
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("fault");
        QTest::addColumn<int>("badge");  // camera 2's, its last verdict NG
        QTest::addColumn<int>("okBadge");  // camera 1's, its last verdict OK
        using Badge = CycleStatusModel::Badge;
        QTest::addRow("running") << int(DetectionState::Running) << int(ScreenMode::Monitoring) << 0 << QStringList()
                                 << false << int(Badge::Ng) << int(Badge::Ok);
        QTest::addRow("stopped by the operator")
            << int(DetectionState::Stopped) << int(ScreenMode::Monitoring) << 0
            << QStringList{Text(PresentTexts::BannerDetectionStopped, 1)} << false << int(Badge::Idle) << int(Badge::Idle);
        QTest::addRow("NG stop") << int(DetectionState::Stopped) << int(ScreenMode::NgAlarm) << 0
                                 << QStringList{Text(PresentTexts::BannerNgStop, 1)} << true << int(Badge::Ng) << int(Badge::Ok);
        QTest::addRow("damaged settings")
            << int(DetectionState::Stopped) << int(ScreenMode::Monitoring) << int(MonitorStatus::ParamsDamaged)
            << QStringList{Text(PresentTexts::BannerParamsDamaged, 1)} << true << int(Badge::Idle) << int(Badge::Idle);
        // Clamping held while running turns camera 1's OK badge to Idle but leaves camera 2's NG
        // badge, and it is not a fault.
        QTest::addRow("held after a start, nothing judged")
            << int(DetectionState::Running) << int(ScreenMode::Monitoring) << int(MonitorStatus::ClampingHeld)
            << QStringList{Text(PresentTexts::BannerClampingHeld, 1)} << false << int(Badge::Ng) << int(Badge::Idle);
        // Retraining idles both badges. The Editing screen changes the banner from the re-sampling
        // line to the line asking for the choice.
        QTest::addRow("re-sampling") << int(DetectionState::Retraining) << int(ScreenMode::Monitoring) << 0
                                     << QStringList{Text(PresentTexts::BannerResampling, 1)} << false << int(Badge::Idle) << int(Badge::Idle);
        QTest::addRow("re-sampled, waiting for the choice")
            << int(DetectionState::Retraining) << int(ScreenMode::Editing) << 0
            << QStringList{Text(PresentTexts::BannerResampleChoose, 1)} << false << int(Badge::Idle) << int(Badge::Idle);
    }
    // The per-camera cameraOk list with cameraCount 2 feeds the badges. It is separate from the
    // single camerasOk flag used in banner and nextStep.
    void stoppedDetectionHasItsOwnLook()
    {
        QFETCH(int, detection);
        QFETCH(int, screen);
        QFETCH(int, bits);
        CycleState s;
        s.detection = DetectionState(detection);
        s.screen = ScreenMode(screen);
        s.statusBits = bits;
        s.cameraCount = 2;
        // Index 0 is camera 1 with an OK verdict; index 1 is camera 2 with an NG verdict.
        s.cameraOk = {true, false};
        CycleStatusModel model;
        model.setState(s);
        QTEST(model.banner(), "lines");
        QTEST(model.bannerIsFault(), "fault");
        QTEST(int(model.cameraBadge(1)), "badge");
        QTEST(int(model.cameraBadge(0)), "okBadge");
    }

    // The line under the banner says what to do now, for the most urgent thing shown; nothing
    // while production runs protected.
    void nextStep_data()
    {
        // Each row sets one urgent condition, or two to show which wins. noInput is the state's
        // flag for no signal from the machine.
        QTest::addColumn<int>("detection");
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("camerasOk");
        QTest::addColumn<bool>("noInput");
        QTest::addColumn<QString>("line");
        using namespace MonitorStatus;
        const int running = int(DetectionState::Running), stopped = int(DetectionState::Stopped),
                  sampling = int(DetectionState::Retraining);
        const int monitoring = int(ScreenMode::Monitoring), ng = int(ScreenMode::NgAlarm),
                  editing = int(ScreenMode::Editing);
        // Running, monitoring and nothing flagged gives an empty next-step line.
        QTest::addRow("protected") << running << monitoring << 0 << true << false << QString();
        // The NG stop outranks a silent board that is flagged at the same time.
        QTest::addRow("NG stop, board silent too") << stopped << ng << int(IoBoardSilent) << true << false
                                                   << Text(PresentTexts::NextNgStop);
        QTest::addRow("damaged settings") << stopped << monitoring << int(ParamsDamaged) << true << false
                                          << Text(PresentTexts::NextParamsDamaged);
        // A silent board outranks clamping held.
        QTest::addRow("board silent") << running << monitoring << int(IoBoardSilent | ClampingHeld) << true << false
                                      << Text(PresentTexts::NextIoBoard);
        QTest::addRow("camera lost") << running << monitoring << int(CameraLost) << false << false
                                     << Text(PresentTexts::NextCamera);
        QTest::addRow("sampling") << sampling << monitoring << 0 << true << false << Text(PresentTexts::NextResampling);
        QTest::addRow("sampled, choose") << sampling << editing << 0 << true << false
                                         << Text(PresentTexts::NextResampleChoose);
        // Detection stopped with nothing else flagged asks for a start.
        QTest::addRow("stopped") << stopped << monitoring << 0 << true << false << Text(PresentTexts::NextStart);
        // noInput alone, while running with no bits set, gives its own instruction.
        QTest::addRow("no machine signal") << running << monitoring << 0 << true << true << Text(PresentTexts::NextNoInput);
        QTest::addRow("held after a start") << running << monitoring << int(ClampingHeld) << true << false
                                            << Text(PresentTexts::NextClampingHeld);
    }
    // Sets only the five fetched fields on a default state, so the next-step choice depends on
    // nothing else.
    void nextStep()
    {
        QFETCH(int, detection);
        QFETCH(int, screen);
        QFETCH(int, bits);
        QFETCH(bool, camerasOk);
        QFETCH(bool, noInput);
        CycleState s;
        s.detection = DetectionState(detection);
        s.screen = ScreenMode(screen);
        s.statusBits = bits;
        s.camerasOk = camerasOk;
        s.noInput = noInput;
        CycleStatusModel model;
        model.setState(s);
        QTEST(model.nextStep(), "line");
    }
};

// QTEST_MAIN creates the application object and runs every private slot. The moc include is needed
// because this Q_OBJECT class is defined in the .cpp file.
QTEST_MAIN(TestCycleStatusModel)
#include "tst_cyclestatusmodel.moc"
