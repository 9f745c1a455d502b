/*
 * Shows a numeric or character keypad for the line edit of one window that gains focus or is
 * pressed, and hides it otherwise. It follows the application's focus changes and filters all
 * application events for presses. It also filters the current target field for hide, move and
 * resize. keypadKind picks the pad: 0 none, 1 numeric, 2 character. showFor hands the field to one
 * pad, detaches the other and places the pad beside the field; hideKeypads undoes all of this.
 */
#include "keypadhost.h"

#include "keypad.h"

#include <QVariant>
#include <QApplication>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>
#include <QMouseEvent>

KeypadHost::KeypadHost(QWidget *window)
    : QObject(window), m_window(window), m_numeric(new NumericKeypad(window)), m_char(new CharKeypad(window))
{
    for (Keypad *pad : {static_cast<Keypad *>(m_numeric), static_cast<Keypad *>(m_char)}) {
        pad->hide();
        connect(pad, &Keypad::entered, this, &KeypadHost::hideKeypads);
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { followFocus(now); });
    // The filter sees events of every object in the application; the destructor removes it.
    qApp->installEventFilter(this);
}

KeypadHost::~KeypadHost()
{
    qApp->removeEventFilter(this);
}

int KeypadHost::keypadKind(const QWidget *field)
{
    const auto *edit = qobject_cast<const QLineEdit *>(field);
    // A widget that is not a line edit, or a read-only edit, gets no pad.
    if (!edit || edit->isReadOnly())
        return 0;
    const QString wanted = edit->property("keypad").toString();
    if (wanted == QLatin1String("none"))
        return 0;
    // "none" is tested first, so it overrides a numeric validator; a "numeric" property or an int
    // or double validator selects the numeric pad.
    if (wanted == QLatin1String("numeric") || qobject_cast<const QIntValidator *>(edit->validator()) ||
        qobject_cast<const QDoubleValidator *>(edit->validator()))
        return 1;
    return 2;
}

Keypad *KeypadHost::shownKeypad() const
{
    if (m_numeric->isVisible())
        return m_numeric;
    if (m_char->isVisible())
        return m_char;
    return nullptr;
}

void KeypadHost::hideKeypads()
{
    m_numeric->hide();
    m_char->hide();
    m_numeric->setTarget(nullptr);
    m_char->setTarget(nullptr);
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = nullptr;
}

void KeypadHost::fieldDestroyed()
{
    // A field stays connected after it stops being the target, and UniqueConnection only prevents
    // duplicate connections. This check keeps the destruction of a former target from hiding a pad
    // that now serves another field.
    if (!m_target)  // the target is the one gone
        hideKeypads();
}

bool KeypadHost::inKeypad(const QWidget *w) const
{
    return w && (w == m_numeric || w == m_char || m_numeric->isAncestorOf(w) || m_char->isAncestorOf(w));
}

void KeypadHost::followFocus(QWidget *now)
{
    if (inKeypad(now))
        return;
    auto *edit = qobject_cast<QLineEdit *>(now);
    // Only edits in this host's window get a pad; focus moving anywhere else hides a shown one.
    if (edit && edit->window() == m_window && keypadKind(edit) != 0)
        showFor(edit);
    else if (m_target)
        hideKeypads();
}

void KeypadHost::showFor(QLineEdit *field)
{
    // Only the current target carries this object's event filter.
    if (m_target && m_target != field)
        m_target->removeEventFilter(this);
    if (m_target != field) {
        m_target = field;
        field->installEventFilter(this);  // follows the field being hidden or moved
        connect(field, &QObject::destroyed, this, &KeypadHost::fieldDestroyed, Qt::UniqueConnection);
    }
    // The kind is worked out again on every call, so the pad follows the field's current property
    // and validator.
    Keypad *pad = keypadKind(field) == 1 ? static_cast<Keypad *>(m_numeric) : static_cast<Keypad *>(m_char);
    Keypad *other = pad == m_numeric ? static_cast<Keypad *>(m_char) : static_cast<Keypad *>(m_numeric);
    other->hide();
    other->setTarget(nullptr);
    pad->setTarget(field);
    place(pad, field);
    pad->show();
    pad->raise();
}

// Below the field when there is room, else above it; never over the field, inside the window.
void KeypadHost::place(Keypad *pad, QLineEdit *field)
{
    // Example: a window 1280 × 800, a pad 400 × 300 and a field at (100, 600) sized 200 × 40.
    // f.bottom() is 639, so y = 643, but 643 + 300 > 800, so y = 600 − 4 − 300 = 296 and x = 100.
    pad->adjustSize();
    const QSize s = pad->size();
    const QRect f(field->mapTo(m_window, QPoint(0, 0)), field->size());
    int x = qBound(0, f.left(), qMax(0, m_window->width() - s.width()));
    int y = f.bottom() + 4;
    if (y + s.height() > m_window->height())
        y = f.top() - 4 - s.height();
    // Neither below nor above fits. The pad goes to the right of the field if there is room, else
    // to its left, clamped to the window.
    if (y < 0) {
        // Neither fits: beside the field.
        y = qBound(0, f.top(), qMax(0, m_window->height() - s.height()));
        x = f.right() + 4 + s.width() <= m_window->width() ? f.right() + 4 : qMax(0, f.left() - 4 - s.width());
    }
    pad->move(x, y);
}

bool KeypadHost::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin: {
        auto *w = qobject_cast<QWidget *>(watched);
        // Presses in other windows or on the pad itself leave the pads as they are.
        if (!w || w->window() != m_window || inKeypad(w))
            break;
        // Pressing a field with a pad shows its pad; pressing anything else in the window hides a
        // shown pad.
        auto *edit = qobject_cast<QLineEdit *>(w);
        if (edit && keypadKind(edit) != 0)
            showFor(edit);  // another field, or the focused one pressed again
        else if (shownKeypad())
            hideKeypads();
        break;
    }
    case QEvent::Hide:
        // Hiding the target hides the pad with it.
        if (watched == m_target)
            hideKeypads();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // Moving or resizing the target places the shown pad again.
        if (watched == m_target && shownKeypad())
            place(shownKeypad(), m_target);
        break;
    default:
        break;
    }
    // Events are never consumed here, so every watched object still receives them.
    return QObject::eventFilter(watched, event);
}
