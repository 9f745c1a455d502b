/*
 * Hands every panel call to the panel's thread through runOn, carrying only copies of the panel
 * pointer and the arguments, so a queued call never reaches back into this relay. Answers take a
 * second hop: the panel's callback checks the asker's QPointer and queues the answer on that
 * thread while it lives, otherwise drops it.
 */
#include "panelrelay.h"

#include "base/threadhop.h"

PanelRelay::PanelRelay(OperatorPanel *panel, QObject *panelThread, QObject *answerThread)
    : m_panel(panel), m_panelThread(panelThread), m_answers(answerThread)
{
}

void PanelRelay::showMessage(const QString &text)
{
    OperatorPanel *panel = m_panel;
    runOn(m_panelThread, [panel, text] { panel->showMessage(text); });
}

void PanelRelay::hideMessage()
{
    OperatorPanel *panel = m_panel;
    runOn(m_panelThread, [panel] { panel->hideMessage(); });
}

void PanelRelay::ask(const QString &text, Answer answer)
{
    OperatorPanel *panel = m_panel;
    // Captured at the time of asking, so a later setAnswerThread does not redirect this question;
    // the pointer is checked only when the panel answers.
    QPointer<QObject> answers = m_answers;
    runOn(m_panelThread, [panel, text, answers, answer = std::move(answer)] {
        panel->ask(text, [answers, answer](bool yes) {
            if (answers)
                runOn(answers.data(), [answer, yes] { answer(yes); });
        });
    });
}

void PanelRelay::askPassword(PasswordAnswer answer, const QString &notice)
{
    OperatorPanel *panel = m_panel;
    QPointer<QObject> answers = m_answers;
    runOn(m_panelThread, [panel, notice, answers, answer = std::move(answer)] {
        panel->askPassword(
            [answers, answer](const QString &entered) {
                if (answers)
                    runOn(answers.data(), [answer, entered] { answer(entered); });
            },
            notice);
    });
}
