#pragma once

#include "app/cyclestate.h"
#include "app/operatorpanel.h"

#include <QWidget>

#include <vector>

class CycleCommands;
class CycleStatusModel;
class KeypadHost;
class MessageBox;
class PasswordBox;
class QLabel;
class QPushButton;
class QuestionBox;
class QTimer;

// The main window: the cycle's state as the operator sees it (detection state, cycle time, one
// tile per camera with its state line, verdict and counters), the banner of what holds the
// machine, the big start/stop button, and the shared message, question and password boxes
// through which the cycle asks the operator. It displays CycleStatusModel (made from the
// published CycleState) and calls CycleCommands; it decides nothing itself.
class MoJuWizard : public QWidget, public OperatorPanel {
    Q_OBJECT
public:
    explicit MoJuWizard(QWidget *parent = nullptr);
    ~MoJuWizard() override;

    // The cycle to show and command (after MonitorCore::build()): its state from now on.
    void attach(CycleCommands *commands);

    // --- OperatorPanel ---------------------------------------------------------------------
    void showMessage(const QString &text) override;
    void hideMessage() override;
    void ask(const QString &text, Answer answer) override;
    void askPassword(PasswordAnswer answer) override;
    void applyScreenMode(ScreenMode mode) override;
    void repaint() override;

    // What is on screen (tests and the screenshots read these).
    const CycleState &shownState() const;
    QLabel *stateLabel() const { return m_stateLabel; }
    QLabel *safetyBanner() const { return m_safety; }
    QLabel *cycleLabel() const { return m_cycle; }
    QPushButton *startStopButton() const { return m_startStop; }
    MessageBox *messageBox() const { return m_message; }
    QuestionBox *questionBox() const { return m_question; }
    PasswordBox *passwordBox() const { return m_password; }
    KeypadHost *keypads() const { return m_keypads; }

    CycleStatusModel *model() const { return m_model; }
    QList<QLabel *> cameraTiles() const;

public slots:
    // Shows this state (also the texts again, after a change of language).
    void showState(const CycleState &state);
    void SlotStartStop();

private:
    void refresh();
    void buildCameraTiles(int cameras);
    void refreshClock();

    CycleCommands *m_commands = nullptr;
    CycleStatusModel *m_model;
    QLabel *m_safety;
    QLabel *m_stateLabel;
    QLabel *m_cycle;
    QLabel *m_clock;
    QWidget *m_cameraArea;
    QWidget *m_dock;
    std::vector<QLabel *> m_tiles;
    QPushButton *m_startStop;
    MessageBox *m_message;
    QuestionBox *m_question;
    PasswordBox *m_password;
    KeypadHost *m_keypads;
    QTimer *m_clockTimer;
};
