/*
 * Implements on-screen keypads that turn taps into synthetic key press and release events sent to
 * a target widget held in a QPointer. Keypad supplies key creation (addKey, addIconKey) and the
 * sending helpers (sendText, sendKey, clearTarget). NumericKeypad and CharKeypad lay out their
 * grids in their constructors and connect each key to one of those helpers. Keys never take the
 * focus, so the target field keeps it. CharKeypad's shift swaps each character key's text between
 * its normal and shifted form, and a character key sends whatever text it shows at that moment.
 */
#include "keypad.h"

#include "look.h"
#include "uitexts.h"

#include <QVariant>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int KeySize = 80;
}

Keypad::Keypad(QWidget *parent, const QString &objectName) : QFrame(parent)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::NoFocus);
}

QPushButton *Keypad::key(const QString &label) const
{
    // Both the text and the object name are matched, so icon keys without text are found by name,
    // for example "keyEnter". The first match in findChildren order wins.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        if (b->text() == label || b->objectName() == label)
            return b;
    }
    return nullptr;
}

QPushButton *Keypad::addKey(QGridLayout *grid, int row, int column, const QString &text, int rowSpan,
                            int columnSpan)
{
    auto *b = new QPushButton(text, this);
    b->setProperty("key", true);
    b->setFocusPolicy(Qt::NoFocus);
    // The minimum size grows with the span: the two-row enter key is at least 80 × 160, and the
    // six-column space key at least 480 × 80.
    b->setMinimumSize(KeySize * columnSpan, KeySize * rowSpan);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(b, row, column, rowSpan, columnSpan);
    return b;
}

QPushButton *Keypad::addIconKey(QGridLayout *grid, int row, int column, const QString &icon,
                                const QString &name, int rowSpan, int columnSpan)
{
    QPushButton *b = addKey(grid, row, column, QString(), rowSpan, columnSpan);
    b->setObjectName(name);
    b->setIcon(Look::icon(icon));
    b->setIconSize(QSize(40, 40));
    return b;
}

void Keypad::sendText(const QString &text)
{
    if (!m_target || text.isEmpty())
        return;
    const QChar c = text.at(0);
    // ASCII characters map to their upper-case code, which is how Qt's letter key codes are
    // numbered: "a" gives Qt::Key_A with text "a". Any other character gives Key_unknown and
    // relies on the text. Only the first character sets the code.
    const int code = c.unicode() < 0x80 ? c.toUpper().unicode() : int(Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    // sendEvent is synchronous and the target may be destroyed while handling the press; the
    // QPointer is then null and the release is skipped.
    QCoreApplication::sendEvent(m_target, &press);
    if (m_target)
        QCoreApplication::sendEvent(m_target, &release);
}

void Keypad::sendKey(int key)
{
    if (!m_target)
        return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(m_target, &press);
    if (m_target)
        QCoreApplication::sendEvent(m_target, &release);
}

void Keypad::clearTarget()
{
    // Only a QLineEdit target is cleared; any other target widget is left unchanged.
    if (auto *edit = qobject_cast<QLineEdit *>(m_target.data()))
        edit->clear();
}

NumericKeypad::NumericKeypad(QWidget *parent) : Keypad(parent, QStringLiteral("pNumericKeypad"))
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(6);
    // The digit rows run top to bottom as 7-8-9, 4-5-6, 1-2-3.
    const char *digits[3][3] = {{"7", "8", "9"}, {"4", "5", "6"}, {"1", "2", "3"}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const QString d = QLatin1String(digits[r][c]);
            // Each lambda captures its digit by value, so every key sends its own text.
            connect(addKey(grid, r, c, d), &QPushButton::clicked, this, [this, d]() { sendText(d); });
        }
    }
    connect(addKey(grid, 3, 0, QStringLiteral("0")), &QPushButton::clicked, this,
            [this]() { sendText(QStringLiteral("0")); });
    connect(addKey(grid, 3, 1, QStringLiteral(".")), &QPushButton::clicked, this,
            [this]() { sendText(QStringLiteral(".")); });
    connect(addKey(grid, 3, 2, QStringLiteral("-")), &QPushButton::clicked, this,
            [this]() { sendText(QStringLiteral("-")); });
    QPushButton *back = addIconKey(grid, 0, 3, QStringLiteral("backspace"), QStringLiteral("keyBackspace"));
    // Auto-repeat makes a held backspace emit clicked repeatedly, deleting one character per
    // repeat.
    back->setAutoRepeat(true);
    connect(back, &QPushButton::clicked, this, [this]() { sendKey(Qt::Key_Backspace); });
    QPushButton *clear = addKey(grid, 1, 3, QStringLiteral("C"));
    clear->setObjectName(QStringLiteral("keyClear"));
    connect(clear, &QPushButton::clicked, this, [this]() { clearTarget(); });
    QPushButton *enter = addIconKey(grid, 2, 3, QStringLiteral("enter"), QStringLiteral("keyEnter"), 2, 1);
    enter->setProperty("enterKey", true);
    // Return goes to the field before entered is emitted, so the field handles it before listeners
    // of entered react.
    connect(enter, &QPushButton::clicked, this, [this]() {
        sendKey(Qt::Key_Return);
        emit entered();
    });
    adjustSize();
}

CharKeypad::CharKeypad(QWidget *parent) : Keypad(parent, QStringLiteral("pCharKeypad"))
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(6);
    // Each row: the characters without shift and with shift, position by position.
    const char *rows[4][2] = {{"1234567890", "!@#$%^&*()"},
                              {"qwertyuiop", "QWERTYUIOP"},
                              {"asdfghjkl-", "ASDFGHJKL_"},
                              {"zxcvbnm.,/", "ZXCVBNM:;?"}};
    for (int r = 0; r < 4; ++r) {
        const QString normal = QLatin1String(rows[r][0]);
        const QString shifted = QLatin1String(rows[r][1]);
        // The normal and shifted strings pair up position by position, so both strings of a row
        // must have the same length.
        for (int c = 0; c < normal.size(); ++c) {
            QPushButton *b = addKey(grid, r, c, normal.mid(c, 1));
            m_chars.append({b, normal.mid(c, 1), shifted.mid(c, 1)});
            // The key sends its current text, so the shift state in force at click time applies
            // without checking m_shift.
            connect(b, &QPushButton::clicked, this, [this, b]() { sendText(b->text()); });
        }
    }
    // The special keys sit in column 10, right of the ten character columns; enter spans rows 1
    // and 2.
    QPushButton *back = addIconKey(grid, 0, 10, QStringLiteral("backspace"), QStringLiteral("keyBackspace"));
    back->setAutoRepeat(true);
    connect(back, &QPushButton::clicked, this, [this]() { sendKey(Qt::Key_Backspace); });
    QPushButton *enter = addIconKey(grid, 1, 10, QStringLiteral("enter"), QStringLiteral("keyEnter"), 2, 1);
    enter->setProperty("enterKey", true);
    connect(enter, &QPushButton::clicked, this, [this]() {
        sendKey(Qt::Key_Return);
        emit entered();
    });
    m_shiftKey = addIconKey(grid, 3, 10, QStringLiteral("shift"), QStringLiteral("keyShift"));
    m_shiftKey->setCheckable(true);
    connect(m_shiftKey, &QPushButton::toggled, this, &CharKeypad::setShifted);
    // Space spans columns 2–7 of row 4, and CLR spans columns 0–1.
    QPushButton *space = addKey(grid, 4, 2, Text(UiTexts::Space), 1, 6);
    space->setObjectName(QStringLiteral("keySpace"));
    connect(space, &QPushButton::clicked, this, [this]() { sendText(QStringLiteral(" ")); });
    QPushButton *clear = addKey(grid, 4, 0, QStringLiteral("CLR"), 1, 2);
    clear->setObjectName(QStringLiteral("keyClear"));
    connect(clear, &QPushButton::clicked, this, [this]() { clearTarget(); });
    adjustSize();
}

void CharKeypad::setShifted(bool on)
{
    m_shift = on;
    // Calling setChecked here emits toggled, which calls setShifted again with the same value. The
    // equality check then stops further recursion, so a direct call also keeps the shift key in
    // step.
    if (m_shiftKey->isChecked() != on)
        m_shiftKey->setChecked(on);
    for (const CharKey &k : qAsConst(m_chars))
        k.button->setText(on ? k.shifted : k.normal);
}
