/*
 * Implements the headless panel: messages, questions and password boxes become log lines, each
 * question is answered no and each password box cancelled before the call returns.
 */
#include "operatorpanel.h"

#include <glog/logging.h>

namespace {
std::string oneLine(const QString &text)
{
    QString t = text;
    // Both line-break forms become spaces, so each logged text stays on one log line.
    t.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.simplified().toStdString();
}
} // namespace

void HeadlessPanel::showMessage(const QString &text)
{
    // Showing the same message again logs nothing.
    if (text == m_message)
        return;
    m_message = text;
    LOG(INFO) << "message: " << oneLine(text);
}

void HeadlessPanel::hideMessage()
{
    if (!m_message.isEmpty())
        LOG(INFO) << "message hidden";
    m_message.clear();
}

void HeadlessPanel::ask(const QString &text, Answer answer)
{
    LOG(INFO) << "question (answered no): " << oneLine(text);
    if (answer)
        answer(false);
}

void HeadlessPanel::askPassword(PasswordAnswer answer, const QString &notice)
{
    LOG(INFO) << "password box (cancelled)" << (notice.isEmpty() ? "" : ": ") << notice.toStdString();
    if (answer)
        answer(QString());
}
