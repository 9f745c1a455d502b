/*
 * Asks for a password in an overlay box that holds a masked line edit, a character keypad bound to
 * that field, and confirm and cancel buttons. askPassword() stores the answer callback, resets the
 * field and the keypad, and pops the box up. Confirming, by button or by the keypad's enter, and
 * cancelling both reach finish(), which clears the field, hides the box and calls the callback
 * taken out of m_answer. A request that is replaced or withdrawn is answered with a null string
 * from the event loop; one still waiting at destruction is answered at once.
 */
#include "passwordbox.h"

#include "keypad.h"
#include "look.h"
#include "uitexts.h"

#include <QVariant>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

PasswordBox::PasswordBox(QWidget *host) : OverlayBox(host, QStringLiteral("pPasswordBox"))
{
    // The notice label stays hidden unless askPassword() is given a non-empty notice.
    m_text->hide();
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("_edit_password"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setProperty("keypad", QStringLiteral("none"));  // it has a keypad of its own
    m_field->setMaxLength(99);
    m_layout->addWidget(m_field);
    m_keypad = new CharKeypad(this);
    // Keypad presses type straight into the masked field.
    m_keypad->setTarget(m_field);
    m_layout->addWidget(m_keypad);
    auto *row = new QHBoxLayout;
    row->setSpacing(40);
    m_ok = new QPushButton(Look::icon(QStringLiteral("ok")), QString(), this);
    m_ok->setObjectName(QStringLiteral("pBtnYes"));
    m_cancel = new QPushButton(Look::icon(QStringLiteral("ng")), QString(), this);
    m_cancel->setObjectName(QStringLiteral("pBtnNo"));
    for (QPushButton *b : {m_ok, m_cancel}) {
        b->setIconSize(QSize(36, 36));
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
    }
    m_layout->addLayout(row);
    // A confirmed empty field is an empty text, never the null string of a cancel.
    auto confirm = [this]() { finish(m_field->text().isNull() ? QStringLiteral("") : m_field->text()); };
    connect(m_ok, &QPushButton::clicked, this, confirm);
    connect(m_keypad, &Keypad::entered, this, confirm);
    connect(m_cancel, &QPushButton::clicked, this, [this]() { finish(QString()); });
}

PasswordBox::~PasswordBox()
{
    // A request still waiting gets a null string here, so its callback still runs once.
    if (Answer a = std::exchange(m_answer, nullptr))
        a(QString());
}

void PasswordBox::askPassword(Answer answer, const QString &notice)
{
    // The replaced callback is answered on a later event-loop turn, so it does not run inside this
    // call while the new request is only half set up.
    if (Answer older = std::exchange(m_answer, std::move(answer)))
        QTimer::singleShot(0, [older]() { older(QString()); });
    m_field->clear();
    m_keypad->setShifted(false);
    // The button texts are set on each request, so a language change since the last one shows.
    m_ok->setText(Text(UiTexts::Ok));
    m_cancel->setText(Text(UiTexts::Cancel));
    m_text->setVisible(!notice.isEmpty());
    popUp(Text(UiTexts::EnterPassword), notice);
    m_field->setFocus();
}

QString PasswordBox::notice() const { return m_text->isVisible() ? m_text->text() : QString(); }

void PasswordBox::withdraw()
{
    m_field->clear();
    hide();
    if (Answer older = std::exchange(m_answer, nullptr))
        QTimer::singleShot(0, [older]() { older(QString()); });
}

void PasswordBox::finish(const QString &entered)
{
    // The field is cleared before the callback runs, so the typed text does not stay in the hidden
    // box.
    m_field->clear();
    hide();
    // exchange empties m_answer before the call, so a callback that asks again keeps its new
    // request pending, and a second confirm finds nothing to answer.
    if (Answer a = std::exchange(m_answer, nullptr))
        a(entered);
}
