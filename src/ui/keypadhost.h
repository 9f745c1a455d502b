#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>

class CharKeypad;
class Keypad;
class NumericKeypad;

class QWidget;

// The one numeric and one character keypad of a window. The keypad pops up beside the
// focused edit field of the window (numeric for fields whose "keypad" property is "numeric" or
// that carry a number validator, character for the others, none for "none") and hides when a
// press lands anywhere else, or when the field loses the focus, is hidden or goes away.
// Nothing here waits: it follows the focus and watches presses as they are dispatched.
class KeypadHost : public QObject {
    Q_OBJECT
public:
    explicit KeypadHost(QWidget *window);
    ~KeypadHost() override;

    NumericKeypad *numericKeypad() const { return m_numeric; }
    CharKeypad *charKeypad() const { return m_char; }
    // The keypad on screen, or nullptr.
    Keypad *shownKeypad() const;
    QLineEdit *target() const { return m_target; }

    void hideKeypads();

    // Which keypad a field gets: 0 none, 1 numeric, 2 character.
    static int keypadKind(const QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void fieldDestroyed();

private:
    void followFocus(QWidget *now);
    void showFor(QLineEdit *field);
    void place(Keypad *pad, QLineEdit *field);
    bool inKeypad(const QWidget *w) const;

    QWidget *m_window;
    NumericKeypad *m_numeric;
    CharKeypad *m_char;
    QPointer<QLineEdit> m_target;
};
