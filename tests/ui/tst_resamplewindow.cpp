// A re-sampling as the operator runs it from the main window (offscreen, 1280 x 800): the dock's
// button, the confirmation on the window's own box, one mould opening to take the pictures; then
// the menu column offers "Done" and "Discard" (never the NG alarm's actions: nothing is NG), the
// dock comes back after either, and the next mould is judged with the templates chosen.
#include "app/cyclecommands.h"
#include "app/monitorscenario.h"
#include "base/texts.h"
#include "present/presenttexts.h"
#include "present/windowviews.h"
#include "ui/dottomdockwidget.h"
#include "ui/look.h"
#include "ui/menubtnwidget.h"
#include "ui/mojuwizard.h"
#include "ui/ngactionspage.h"
#include "ui/questionbox.h"
#include "ui/resampleendpage.h"
#include "ui/uitexts.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <memory>

class TestResampleWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Look::apply(qApp); }

    void resampleEndsOnItsOwnPage_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::newRow("done") << false;
        QTest::newRow("discard") << true;
    }
    void resampleEndsOnItsOwnPage()
    {
        QFETCH(bool, discard);
        MonitorScenario m;
        MoJuWizard w;
        m.window = w.panel();
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        if (!w.questionBox()->isHidden())
            w.questionBox()->noButton()->click();  // the simulated cameras' start-up question
        WindowViews views(m.core.get());
        w.attach(&views);
        w.resize(1280, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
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
        ResampleEndPage *page = w.resampleEnd();
        QTRY_VERIFY(page->isVisible());
        QVERIFY(!w.ngActions()->isVisible());
        QVERIFY(!w.dock()->isVisible());
        QCOMPARE(page->titleLabel()->text(), Text(UiTexts::ResampleEndTitle));
        QTRY_COMPARE(w.nextStepLine()->text(), Text(PresentTexts::NextResampleChoose));
        QVERIFY(page->doneButton()->isVisible());
        QVERIFY(page->discardButton()->isVisible());

        QTest::mouseClick(discard ? page->discardButton() : page->doneButton(), Qt::LeftButton);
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
        m.stop();
    }
};

QTEST_MAIN(TestResampleWindow)
#include "tst_resamplewindow.moc"
