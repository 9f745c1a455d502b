/*
 * Asks a yes-or-no question in an overlay box with two icon buttons under the text. ask() stores
 * the callback and pops the box up; an earlier callback it replaces is answered false on a later
 * event-loop turn. A button click reaches answer(), which hides the box and calls the stored
 * callback once.
 */
#include "questionbox.h"

#include "look.h"
#include "uitexts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

QuestionBox::QuestionBox(QWidget *host) : OverlayBox(host, QStringLiteral("pQuestionBox"))
{
    auto *row = new QHBoxLayout;
    row->setSpacing(40);
    m_yes = new QPushButton(Look::icon(QStringLiteral("ok")), QString(), this);
    m_yes->setObjectName(QStringLiteral("pBtnYes"));
    m_no = new QPushButton(Look::icon(QStringLiteral("ng")), QString(), this);
    m_no->setObjectName(QStringLiteral("pBtnNo"));
    for (QPushButton *b : {m_yes, m_no}) {
        b->setIconSize(QSize(36, 36));
        row->addWidget(b);
    }
    m_layout->addLayout(row);
    connect(m_yes, &QPushButton::clicked, this, [this]() { answer(true); });
    connect(m_no, &QPushButton::clicked, this, [this]() { answer(false); });
}

QuestionBox::~QuestionBox()
{
    // A question still open when the box goes away gets its safe answer now.
    if (Answer a = std::exchange(m_answer, nullptr))
        a(false);
}

void QuestionBox::ask(const QString &text, Answer answer)
{
    // Queued rather than called here, so the older callback cannot reach ask() again while
    // m_answer is being replaced.
    if (Answer older = std::exchange(m_answer, std::move(answer)))
        QTimer::singleShot(0, [older]() { older(false); });
    m_yes->setText(Text(UiTexts::Yes));
    m_no->setText(Text(UiTexts::No));
    popUp(Text(UiTexts::Question), text);
}

void QuestionBox::withdraw()
{
    hide();
    if (Answer older = std::exchange(m_answer, nullptr))
        QTimer::singleShot(0, [older]() { older(false); });
}

void QuestionBox::answer(bool yes)
{
    hide();
    // m_answer is emptied before the call, so a callback that asks a new question leaves that
    // question pending.
    if (Answer a = std::exchange(m_answer, nullptr))
        a(yes);
}
