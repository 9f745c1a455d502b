#pragma once

#include <QString>

#include <functional>

// What the inspection cycle asks of the screen: the shared message box, questions and the
// password box. The main window implements it; tests script it; the headless panel logs and
// answers with the safe default. What the screen shows (screen mode, shown camera, open pages)
// it takes from the published CycleState; nothing else goes from the cycle to the screen.
//
// Questions never wait: ask() and askPassword() return at once and the answer arrives later as
// a call on the panel's (GUI) thread, exactly once; the cycle's thread reaches the panel through
// PanelRelay, which carries the answer back to it. A question replaced by a newer one, or withdrawn,
// is answered no (the password box: cancelled). Whoever asks checks, when the answer comes,
// that what it asked about still holds.
class OperatorPanel {
public:
    using Answer = std::function<void(bool yes)>;
    // The entered text, or a null string when the box was cancelled.
    using PasswordAnswer = std::function<void(const QString &entered)>;

    virtual ~OperatorPanel() = default;

    virtual void showMessage(const QString &text) = 0;
    virtual void hideMessage() = 0;
    // A question with two buttons; yes for the affirmative one.
    virtual void ask(const QString &text, Answer answer) = 0;
    // notice: a line shown in the box above the field (the last password was wrong), or empty.
    virtual void askPassword(PasswordAnswer answer, const QString &notice) = 0;
};

// The panel of a monitor without a screen: messages go to the log, questions get the safe
// answer (no) at once, the password box is cancelled.
class HeadlessPanel : public OperatorPanel {
public:
    void showMessage(const QString &text) override;
    void hideMessage() override;
    void ask(const QString &text, Answer answer) override;
    void askPassword(PasswordAnswer answer, const QString &notice) override;

    QString shownMessage() const { return m_message; }

private:
    QString m_message;
};
