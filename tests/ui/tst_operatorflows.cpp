// Flows an operator runs from the main window (offscreen, 1280 x 800) on the monitor as it
// starts: a re-sampling from the dock's button to its end on its own page, and the list of the
// day's NG stops one tap from the NG view.
#include "app/cyclecommands.h"
#include "app/monitorscenario.h"
#include "base/texts.h"
#include "present/presenttexts.h"
#include "present/windowviews.h"
#include "ui/camerawgt_datawidget.h"
#include "ui/camerawgt_datawidget_title_setroi.h"
#include "ui/camerawgtbox.h"
#include "ui/dottomdockwidget.h"
#include "ui/look.h"
#include "ui/menubtnwidget.h"
#include "ui/mojuwizard.h"
#include "ui/ngactionspage.h"
#include "ui/questionbox.h"
#include "ui/drawroiwidget.h"
#include "ui/stopspage.h"
#include "ui/uitexts.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <memory>

namespace {

// The monitor with its main window on screen.
struct FlowWindow {
    MonitorScenario m;
    MoJuWizard w;
    std::unique_ptr<WindowViews> views;

    bool start()
    {
        m.window = w.panel();
        if (!m.prepare() || !m.start())
            return false;
        if (!w.questionBox()->isHidden())
            w.questionBox()->noButton()->click();  // the simulated cameras' start-up question
        views = std::make_unique<WindowViews>(m.core.get());
        w.attach(views.get());
        w.resize(1280, 800);
        w.show();
        return QTest::qWaitForWindowExposed(&w);
    }
    ~FlowWindow() { m.stop(); }
};

} // namespace

class TestOperatorFlows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Look::apply(qApp); }

    // A re-sampling: the dock's button, the confirmation on the window's own box, one mould
    // opening to take the pictures; then the menu column offers "Done" and "Discard" (never the
    // NG alarm's actions: nothing is NG), the dock comes back after either, and the next mould
    // is judged with the templates chosen.
    void resampleEndsOnItsOwnPage_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::newRow("done") << false;
        QTest::newRow("discard") << true;
    }
    void resampleEndsOnItsOwnPage()
    {
        QFETCH(bool, discard);
        FlowWindow f;
        QVERIFY(f.start());
        MonitorScenario &m = f.m;
        MoJuWizard &w = f.w;
        QVERIFY(m.allowClamping());

        QTest::mouseClick(w.dock()->repickButton(), Qt::LeftButton);
        QTRY_VERIFY(w.questionBox()->isVisible());
        // The question says what a re-sampling does to the templates.
        QVERIFY(w.questionBox()->text().contains(Text(Texts::ResampleReplaces)));
        QTest::mouseClick(w.questionBox()->yesButton(), Qt::LeftButton);
        QTRY_COMPARE(w.shownState().detection, DetectionState::Retraining);
        // The line under the banner says what to do now.
        QTRY_COMPARE(w.nextStepLine()->text(), Text(PresentTexts::NextResampling));
        QVERIFY(w.nextStepLine()->isVisible());
        // Deleting every template also took the simulated cameras' pictures (they replay the
        // template folders of step 5): the cavity is put back in front of them.
        m.partLeft(false);
        for (int i = 0; i < 3 && w.shownState().screen != ScreenMode::Editing; ++i) {
            m.press(MonitorScenario::MouldOpen);
            (void)QTest::qWaitFor([&] { return w.shownState().screen == ScreenMode::Editing; }, 4000);
            m.release(MonitorScenario::MouldOpen);
            QTest::qWait(300);
        }
        QTRY_COMPARE(w.shownState().screen, ScreenMode::Editing);
        QVERIFY(m.clampingCut());

        // The column offers the choice; the NG actions and the dock are not there.
        DrawROIWidget *page = w.regionPage();
        QTRY_VERIFY(page->isVisible());
        QVERIFY(!w.ngActions()->isVisible());
        QVERIFY(!w.dock()->isVisible());
        QCOMPARE(page->titleLabel()->text(), Text(UiTexts::ResampleEndTitle));
        QTRY_COMPARE(w.nextStepLine()->text(), Text(PresentTexts::NextResampleChoose));
        // The banner says clamping waits for the choice (not "all sound"); the panels name the
        // new templates, not the NG picture of an earlier stop.
        QVERIFY(w.safetyBanner()->text().contains(Text(PresentTexts::BannerResampleChoose)));
        QCOMPARE(w.safetyBanner()->property("level").toString(), QStringLiteral("hold"));
        for (CameraWgt_DataWidget *p : w.cameraBox()->panels())
            QTRY_COMPARE(p->setRoiTitle()->infoLabel()->text(), Text(PresentTexts::PanelNewTemplate));
        QVERIFY(page->returnButton()->isVisible());
        QVERIFY(page->discardButton()->isVisible());

        QTest::mouseClick(discard ? page->discardButton() : page->returnButton(), Qt::LeftButton);
        QTRY_COMPARE(w.shownState().screen, ScreenMode::Monitoring);
        QCOMPARE(w.shownState().detection, DetectionState::Running);
        QTRY_VERIFY(w.dock()->isVisible());
        QVERIFY(!page->isVisible());
        QTRY_COMPARE(m.recordCount(Text(discard ? Texts::ResampleDiscarded : Texts::ResampleTaken)), 1);
        // The templates chosen judge the clean mould good and find a part left.
        QVERIFY(m.allowClamping());
        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(w.shownState().screen, ScreenMode::NgAlarm, 3000);
        QTRY_VERIFY(w.ngActions()->isVisible());
        QVERIFY(!page->isVisible());
    }

    // The day's NG stops, one tap from the NG view: a stop still open says so; once the door
    // re-detected it OK the row says when and how it was cleared; the newest stop comes first.
    void todaysStopsOneTapFromTheNgView()
    {
        FlowWindow f;
        QVERIFY(f.start());
        MonitorScenario &m = f.m;
        MoJuWizard &w = f.w;
        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_VERIFY(w.ngActions()->isVisible());
        QTest::mouseClick(w.stopsButton(), Qt::LeftButton);
        StopsPage *page = w.stopsPage();
        QTRY_VERIFY(page->isVisible());
        QCOMPARE(page->rowsText().count(QLatin1Char('\n')), 0);
        QVERIFY(page->rowsText().contains(Text(PresentTexts::StopStillOpen)));
        QVERIFY(page->rowsText().contains(Text(PresentTexts::StopCamera).arg(2)));
        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        QVERIFY(!page->isVisible());

        // The part is taken out; the door re-detects the mould OK.
        m.partLeft(false);
        m.release(MonitorScenario::DoorClosed);
        QTest::qWait(400);
        m.press(MonitorScenario::DoorClosed);
        QTRY_VERIFY_WITH_TIMEOUT(w.shownState().screen != ScreenMode::NgAlarm, 4000);
        // A second stop: two rows, the open one first.
        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_VERIFY(w.ngActions()->isVisible());
        QTest::mouseClick(w.stopsButton(), Qt::LeftButton);
        QTRY_VERIFY(page->isVisible());
        const QStringList rows = page->rowsText().split(QLatin1Char('\n'));
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows[0].contains(Text(PresentTexts::StopStillOpen)));
        QVERIFY(rows[1].contains(Text(PresentTexts::StopByInput)));
        QVERIFY(rows[1].contains(Text(PresentTexts::StopWhoNone)));
    }
};

QTEST_MAIN(TestOperatorFlows)
#include "tst_operatorflows.moc"
