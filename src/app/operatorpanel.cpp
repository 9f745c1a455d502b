#include "operatorpanel.h"

#include <glog/logging.h>

namespace {
std::string oneLine(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.simplified().toStdString();
}
} // namespace

void HeadlessPanel::showMessage(const QString &text)
{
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

bool HeadlessPanel::askQuestion(const QString &text)
{
    LOG(INFO) << "question (answered no): " << oneLine(text);
    return false;
}

QString HeadlessPanel::askPassword()
{
    LOG(INFO) << "password box (cancelled)";
    return QString();
}

void HeadlessPanel::applyScreenMode(int mode)
{
    LOG(INFO) << "screen mode " << mode;
}
