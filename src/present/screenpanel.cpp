/*
 * Forwards each operator-panel call unchanged to the window's dialogs object, which the panel
 * reaches through a pointer it receives but never creates.
 */
#include "screenpanel.h"

#include "present/screendialogs.h"

void ScreenPanel::showMessage(const QString &text) { m_dialogs->showMessage(text); }
void ScreenPanel::hideMessage() { m_dialogs->hideMessage(); }
void ScreenPanel::ask(const QString &text, Answer answer) { m_dialogs->ask(text, std::move(answer)); }
void ScreenPanel::askPassword(PasswordAnswer answer, const QString &notice)
{
    m_dialogs->askPassword(std::move(answer), notice);
}
