#pragma once
// The states of the main window after an NG stop, as an operator reaches them: the day's stops
// listed, the stop cleared by the door, detection stopped and started again, a re-sampling under
// way and its end page; `look(name)` is called in each (to measure or to save the screen). Ends
// with the re-sampling taken and monitoring again. Starts in the NG alarm view.
#include "app/monitorscenario.h"
#include "ui/dottomdockwidget.h"
#include "ui/mojuwizard.h"
#include "ui/ngactionspage.h"
#include "ui/questionbox.h"
#include "ui/drawroiwidget.h"
#include "ui/stopspage.h"

#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <functional>

inline bool answerYesOnTheWindow(MoJuWizard &w)
{
    if (!QTest::qWaitFor([&w] { return w.questionBox()->isVisible(); }, 3000))
        return false;
    QTest::mouseClick(w.questionBox()->yesButton(), Qt::LeftButton);
    return true;
}

inline bool visitLaterStates(MonitorScenario &m, MoJuWizard &w, const std::function<void(const char *)> &look)
{
    // The day's stops over the NG view.
    QTest::mouseClick(w.stopsButton(), Qt::LeftButton);
    if (!QTest::qWaitFor([&w] { return w.stopsPage()->isVisible(); }, 2000))
        return false;
    look("stops today");
    QTest::mouseClick(w.stopsPage()->backButton(), Qt::LeftButton);
    // The part taken out, the door re-detects the mould OK.
    m.partLeft(false);
    m.release(MonitorScenario::DoorClosed);
    QTest::qWait(400);
    m.press(MonitorScenario::DoorClosed);
    if (!QTest::qWaitFor([&w] { return w.shownState().screen != ScreenMode::NgAlarm; }, 4000))
        return false;
    // Stopped by the operator.
    QTest::mouseClick(w.startStopButton(), Qt::LeftButton);
    if (!answerYesOnTheWindow(w) ||
        !QTest::qWaitFor([&w] { return w.shownState().detection == DetectionState::Stopped; }, 3000))
        return false;
    look("stopped");
    // A re-sampling (it starts detection again): under way, then its end page.
    QTest::mouseClick(w.dock()->repickButton(), Qt::LeftButton);
    if (!answerYesOnTheWindow(w) ||
        !QTest::qWaitFor([&w] { return w.shownState().detection == DetectionState::Retraining; }, 3000))
        return false;
    m.partLeft(false);  // deleting the templates took the simulated cameras' pictures too
    look("sampling");
    for (int i = 0; i < 3 && w.shownState().screen != ScreenMode::Editing; ++i) {
        m.press(MonitorScenario::MouldOpen);
        (void)QTest::qWaitFor([&w] { return w.shownState().screen == ScreenMode::Editing; }, 4000);
        m.release(MonitorScenario::MouldOpen);
        QTest::qWait(300);
    }
    if (!QTest::qWaitFor([&w] { return w.regionPage()->isVisible(); }, 3000))
        return false;
    look("re-sampling done?");
    QTest::mouseClick(w.regionPage()->returnButton(), Qt::LeftButton);
    return QTest::qWaitFor([&w] { return w.shownState().screen == ScreenMode::Monitoring && w.dock()->isVisible(); }, 3000);
}
