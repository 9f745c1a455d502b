#pragma once

#include "app/operatorpanel.h"

#include <QPointer>

class QObject;

// The operator panel as the cycle's thread uses it: every call is carried to the panel's
// (GUI) thread, and every answer back to the asker's thread, in order, without waiting on
// either side. An answer whose asker is gone by then is dropped; a question the panel replaces
// or withdraws is still answered no (the panel's own rule), on the asker's thread.
class PanelRelay : public OperatorPanel {
public:
    // panel lives on panelThread's thread (a QObject there); answers go to answerThread's
    // thread. Neither is owned.
    PanelRelay(OperatorPanel *panel, QObject *panelThread, QObject *answerThread);

    void showMessage(const QString &text) override;
    void hideMessage() override;
    void ask(const QString &text, Answer answer) override;
    void askPassword(PasswordAnswer answer, const QString &notice) override;

    // Where answers go from now on (the cycle, once it exists).
    void setAnswerThread(QObject *answerThread) { m_answers = answerThread; }

private:
    OperatorPanel *m_panel;
    QPointer<QObject> m_panelThread;
    QPointer<QObject> m_answers;
};
