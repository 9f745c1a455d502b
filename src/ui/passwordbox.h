#pragma once

#include "overlaybox.h"

#include <functional>

class CharKeypad;
class QLineEdit;
class QPushButton;

// The password box: a masked field with its own character keypad, shown without blocking
// anything. The callback given with the request gets the entered text (empty but not null
// when confirmed empty), or a null string when cancelled, withdrawn or replaced by a newer
// request; exactly once.
class PasswordBox : public OverlayBox {
    Q_OBJECT
public:
    using Answer = std::function<void(const QString &entered)>;

    explicit PasswordBox(QWidget *host);
    ~PasswordBox() override;

    // notice: shown above the field when not empty (the last password was wrong).
    void askPassword(Answer answer, const QString &notice = QString());
    QString notice() const;
    void withdraw();
    bool pending() const { return bool(m_answer); }

    QLineEdit *field() const { return m_field; }
    CharKeypad *keypad() const { return m_keypad; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void finish(const QString &entered);

    QLineEdit *m_field;
    CharKeypad *m_keypad;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    Answer m_answer;
};
