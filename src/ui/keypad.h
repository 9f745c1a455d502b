#pragma once

#include <QFrame>
#include <QPointer>

class QGridLayout;
class QPushButton;

// An on-screen keypad: its keys never take the focus; each press becomes a key event sent to
// the target field (the focused edit field), as a hardware key would.
class Keypad : public QFrame {
    Q_OBJECT
public:
    explicit Keypad(QWidget *parent, const QString &objectName);

    void setTarget(QWidget *target) { m_target = target; }
    QWidget *target() const { return m_target; }

    // The key showing `label` (the text on it), or nullptr.
    QPushButton *key(const QString &label) const;

signals:
    // The enter key was pressed (after the key event went to the target).
    void entered();

protected:
    QPushButton *addKey(QGridLayout *grid, int row, int column, const QString &text,
                        int rowSpan = 1, int columnSpan = 1);
    QPushButton *addIconKey(QGridLayout *grid, int row, int column, const QString &icon,
                            const QString &name, int rowSpan = 1, int columnSpan = 1);
    void sendText(const QString &text);
    void sendKey(int key);
    void clearTarget();

private:
    QPointer<QWidget> m_target;
};

// Digits, point, minus, backspace, clear and enter.
class NumericKeypad : public Keypad {
    Q_OBJECT
public:
    explicit NumericKeypad(QWidget *parent = nullptr);
};

// Letters, digits, punctuation, space, a shift key (capitals and the symbols above the digits),
// backspace and enter.
class CharKeypad : public Keypad {
    Q_OBJECT
public:
    explicit CharKeypad(QWidget *parent = nullptr);

    bool shifted() const { return m_shift; }
    void setShifted(bool on);

private:
    struct CharKey {
        QPushButton *button;
        QString normal;
        QString shifted;
    };
    QList<CharKey> m_chars;
    QPushButton *m_shiftKey = nullptr;
    bool m_shift = false;
};
