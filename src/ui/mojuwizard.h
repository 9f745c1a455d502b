#pragma once

#include "app/cyclestate.h"
#include "app/operatorpanel.h"

#include <QWidget>

#include <vector>

class CameraWgtBox;
class CycleCommands;
class CycleStatusModel;
class DottomDockWidget;
class FloatSlider;
class KeypadHost;
class MenuBtnWidget;
class MessageBox;
class MonitorCore;
class NgActionsPage;
class PasswordBox;
class QLabel;
class QPushButton;
class QuestionBox;
class QTimer;

// The main window: at the top the detection state and the banner of what holds the machine;
// the camera panels (CameraWgtBox) with the menu column at their right (in the NG alarm view and
// while regions are edited: the alarm's actions); the bottom dock with the IO lamps, the clock,
// the cycle time and the two big buttons; the shared message, question and password boxes
// through which the cycle asks the operator. It displays the published CycleState through the
// view-models and calls CycleCommands; it decides nothing itself.
class MoJuWizard : public QWidget, public OperatorPanel {
    Q_OBJECT
public:
    explicit MoJuWizard(QWidget *parent = nullptr);
    ~MoJuWizard() override;

    // The monitor to show and command (after MonitorCore::build()): the camera panels, the
    // menu and the dock on its services, its state from now on.
    void attach(MonitorCore *core);
    // Only the cycle's state and commands (no panels, menu or dock).
    void attach(CycleCommands *commands);

    // --- OperatorPanel ---------------------------------------------------------------------
    void showMessage(const QString &text) override;
    void hideMessage() override;
    void ask(const QString &text, Answer answer) override;
    void askPassword(PasswordAnswer answer) override;

    // What is on screen (tests and the screenshots read these).
    const CycleState &shownState() const;
    QLabel *stateLabel() const { return m_stateLabel; }
    QLabel *safetyBanner() const { return m_safety; }
    // The dock's start/stop button (null before attach(MonitorCore *)).
    QPushButton *startStopButton() const;
    CameraWgtBox *cameraBox() const { return m_box; }
    MenuBtnWidget *menu() const { return m_menu; }
    DottomDockWidget *dock() const { return m_dock; }
    NgActionsPage *ngActions() const { return m_ngActions; }
    FloatSlider *zoomSlider() const { return m_slider; }
    MessageBox *messageBox() const { return m_message; }
    QuestionBox *questionBox() const { return m_question; }
    PasswordBox *passwordBox() const { return m_password; }
    KeypadHost *keypads() const { return m_keypads; }

    CycleStatusModel *model() const { return m_model; }

public slots:
    // Shows this state (also the texts again, after a change of language).
    void showState(const CycleState &state);
    // The shown camera again (all panels, or the one shown alone), the zoom slider shown only
    // for one camera alone with a picture source other than none and live, zoom back to 1.00.
    void ChangeCammer();
    // The 100 ms task: status texts of the visible panels.
    void SlotLoopShowTask();

private:
    void refresh();
    // Returns true when the layout changed (the shown camera was then taken from the state).
    bool layoutFor(ScreenMode mode);

    CycleCommands *m_commands = nullptr;
    MonitorCore *m_core = nullptr;
    CycleStatusModel *m_model;
    QLabel *m_safety;
    QLabel *m_stateLabel;
    QWidget *m_middle;
    CameraWgtBox *m_box = nullptr;
    MenuBtnWidget *m_menu = nullptr;
    NgActionsPage *m_ngActions = nullptr;
    DottomDockWidget *m_dock = nullptr;
    FloatSlider *m_slider = nullptr;
    int m_layoutMode = -1;
    int m_resultsShownFor = -1;
    int m_ngStopShown = -1;  // the NG stop (CycleState::ngStops) the NG view was opened for
    MessageBox *m_message;
    QuestionBox *m_question;
    PasswordBox *m_password;
    KeypadHost *m_keypads;
    QTimer *m_task;
};
