#pragma once

#include <QString>

#include <functional>

// What the person at the screen is told and asked: the shared message box, a question with two
// buttons, the password box. The main window implements it; ScreenPanel hands it to the cycle
// as its OperatorPanel.
//
// Nothing waits: ask() and askPassword() return at once and the answer arrives later, exactly
// once, on the GUI thread. A question replaced by a newer one, or withdrawn, is answered no (the
// password box: cancelled).
class ScreenDialogs {
public:
    using Answer = std::function<void(bool yes)>;
    // The entered text, or a null string when the box was cancelled.
    using PasswordAnswer = std::function<void(const QString &entered)>;

    virtual ~ScreenDialogs() = default;

    virtual void showMessage(const QString &text) = 0;
    virtual void hideMessage() = 0;
    // yes for the affirmative button.
    virtual void ask(const QString &text, Answer answer) = 0;
    // notice: a line shown in the box above the field (the last password was wrong), or empty.
    virtual void askPassword(PasswordAnswer answer, const QString &notice) = 0;
};
