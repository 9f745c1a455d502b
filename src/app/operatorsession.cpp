/*
 * Keeps the operator's login level and builds login and confirmation chains on the panel's
 * callback-based password box and questions. Each panel callback holds a QPointer to the session
 * and does nothing once the session is gone. confirmThen runs loginThen, then confirm, and checks
 * the stillValid predicate after the login and again when the question is answered.
 * m_openQuestions counts unanswered questions, so a second question is refused while one is open.
 */
#include "operatorsession.h"

#include "app/login.h"
#include "app/operatorpanel.h"
#include "base/texts.h"
#include "params/sysparam.h"

#include <QDateTime>
#include <QPointer>

OperatorSession::OperatorSession(OperatorPanel *panel, const SysParam *params, const QString &advancedPasswordHash,
                                 QObject *parent)
    : QObject(parent), m_panel(panel), m_params(params), m_advancedHash(advancedPasswordHash)
{
}

void OperatorSession::setLevel(int level)
{
    m_level = level;
    // Emitted on every set, even when the level is unchanged.
    emit levelChanged();
}

bool OperatorSession::acceptPassword(const QString &entered)
{
    // The level is replaced whatever levelFor returns, so a refused password also replaces an
    // earlier login.
    setLevel(Login::levelFor(entered, *m_params, m_advancedHash, QDateTime::currentDateTime()));
    return m_level > kNone;
}

void OperatorSession::logout() { setLevel(kNone); }

void OperatorSession::dropAdvanced()
{
    if (m_level == kAdvanced)
        setLevel(m_params->isPswUsed ? kUser : kNone);
}

void OperatorSession::askLogin(std::function<void()> then, std::function<void()> cancelled)
{
    askPassword(std::move(then), std::move(cancelled), QString());
}

void OperatorSession::askPassword(std::function<void()> then, std::function<void()> cancelled, const QString &notice)
{
    QPointer<OperatorSession> self(this);
    m_panel->askPassword(
        [self, then, cancelled](const QString &entered) {
            if (!self)
                return;
            // A null string means the box was cancelled; an empty but non-null entry is still
            // tried as a password.
            if (entered.isNull()) {
                if (cancelled)
                    cancelled();
                return;
            }
            if (self->acceptPassword(entered)) {
                then();
                return;
            }
            // Said in the box asked again, and counted in the record.
            emit self->passwordRefused();
            // Asks again, with the wrong-password notice, for as long as wrong passwords come;
            // only a cancel ends the loop without then.
            self->askPassword(then, cancelled, Text(Texts::PasswordWrong));
        },
        notice);
}

void OperatorSession::requireLogin(std::function<void()> then)
{
    // With passwords off nothing is asked; with passwords on, any current login level lets the
    // action through.
    if (!m_params->isPswUsed || m_level > kNone) {
        then();
        return;
    }
    askLogin(std::move(then));
}

void OperatorSession::loginThen(bool ownPassword, std::function<void()> then)
{
    // ownPassword forces a password box when passwords are otherwise off; with passwords on it
    // acts as requireLogin, so an existing login is enough.
    if (ownPassword && !m_params->isPswUsed)
        askLogin(std::move(then));
    else
        requireLogin(std::move(then));
}

bool OperatorSession::refusedForOpenQuestion()
{
    if (m_openQuestions == 0)
        return false;
    m_panel->showMessage(Text(Texts::AnswerOpenQuestion));
    return true;
}

void OperatorSession::confirm(const QString &question, std::function<bool()> stillValid, std::function<void()> act)
{
    // A second question would take the place of the open one (answered no, unseen): the
    // operator answers the open one first.
    if (refusedForOpenQuestion())
        return;
    // The count goes up before asking and down in the answer, yes or no, so it relies on the panel
    // answering each question exactly once.
    ++m_openQuestions;
    QPointer<OperatorSession> self(this);
    m_panel->ask(question, [self, stillValid, act](bool yes) {
        if (!self)
            return;
        --self->m_openQuestions;
        if (yes && stillValid())
            act();
    });
}

void OperatorSession::confirmThen(const QString &question, bool ownPassword, std::function<bool()> stillValid,
                                  std::function<void()> act)
{
    // Checked before the login too, so no password is asked for a question that would then be
    // refused.
    if (refusedForOpenQuestion())
        return;
    QPointer<OperatorSession> self(this);
    loginThen(ownPassword, [self, question, stillValid, act] {
        // The session may be gone by the time the login ends. stillValid is checked here and again
        // in confirm's answer.
        if (self && stillValid())
            self->confirm(question, stillValid, act);
    });
}
