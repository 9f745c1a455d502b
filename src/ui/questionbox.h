#pragma once

#include "overlaybox.h"

#include <functional>

class QPushButton;

// The shared question box: a text and two buttons, shown without blocking anything. The
// answer goes to the callback given with the question, exactly once: true for the affirmative
// button, false for the other one. A newer question replaces the shown one, and a withdrawn or
// replaced question is answered false (later, from the event loop, never inside ask()).
class QuestionBox : public OverlayBox {
    Q_OBJECT
public:
    using Answer = std::function<void(bool yes)>;

    explicit QuestionBox(QWidget *host);
    ~QuestionBox() override;

    void ask(const QString &text, Answer answer);
    // Takes the shown question away; it is answered false.
    void withdraw();
    bool pending() const { return bool(m_answer); }

    QPushButton *yesButton() const { return m_yes; }
    QPushButton *noButton() const { return m_no; }

private:
    void answer(bool yes);

    QPushButton *m_yes;
    QPushButton *m_no;
    Answer m_answer;
};
