#pragma once

#include "app/operatorpanel.h"

class ScreenDialogs;

// The cycle's OperatorPanel on a screen: messages, questions and the password box go to the
// window's dialogs. The window owns one and hands it to MonitorCore; that is all the cycle
// sees of the window (what the screen shows, it takes from the published CycleState).
class ScreenPanel : public OperatorPanel {
public:
    explicit ScreenPanel(ScreenDialogs *dialogs) : m_dialogs(dialogs) {}

    void showMessage(const QString &text) override;
    void hideMessage() override;
    void ask(const QString &text, Answer answer) override;
    void askPassword(PasswordAnswer answer, const QString &notice) override;

private:
    ScreenDialogs *m_dialogs;
};
