#pragma once

#include "app/cyclestate.h"
#include "app/operatorpanel.h"

#include <QWidget>

#include <vector>

class CycleCommands;
class KeypadHost;
class MessageBox;
class PasswordBox;
class QLabel;
class QPushButton;
class QuestionBox;
class QTimer;

// The main window: the cycle's state as the operator sees it (detection state, cycle time,
// counters, one tile per camera), the machine-safety banner, the big start/stop button, and
// the shared message, question and password boxes through which the cycle asks the operator.
// It shows the published CycleState and calls CycleCommands; it decides nothing itself.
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
    const CycleState &shownState() const { return m_state; }
    QLabel *stateLabel() const { return m_stateLabel; }
    QLabel *safetyBanner() const { return m_safety; }
    QLabel *cycleLabel() const { return m_cycle; }
    QLabel *countersLabel() const { return m_counters; }
    QPushButton *startStopButton() const { return m_startStop; }
    MessageBox *messageBox() const { return m_message; }
    QuestionBox *questionBox() const { return m_question; }
    PasswordBox *passwordBox() const { return m_password; }
    KeypadHost *keypads() const { return m_keypads; }

    // The state text and its colour, as the title bars show them.
    static QString stateText(const CycleState &s);
    static QString stateColour(const CycleState &s);
    // The reasons of the safety banner, one text each, in the current language.
    static QStringList safetyTexts(int statusBits);
    // "ok" (green), "hold" (amber: clamping held until a mould step judges OK, settings
    // restored) or "alarm" (red: a fault holds the machine).
    static QString safetyLevel(int statusBits);

public slots:
    void showState(const CycleState &state);
    void SlotStartStop();

private:
    void buildCameraTiles(int cameras);
    void refreshClock();

    CycleCommands *m_commands = nullptr;
    CycleState m_state;
    QLabel *m_safety;
    QLabel *m_stateLabel;
    QLabel *m_cycle;
    QLabel *m_counters;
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
