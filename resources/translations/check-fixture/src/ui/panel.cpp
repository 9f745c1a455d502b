// A small tree for the translation check: one text of each kind it must find.
#include "panel.h"

namespace {

QString trDock(const char *chinese)
{
    return QCoreApplication::translate("Dock", chinese);
}

} // namespace

Panel::Panel(QWidget *parent) : QWidget(parent), m_label(new QLabel(tr("初始"), this))
{
    auto later = [this] { m_label->setText(tr("稍后")); };
    later();
}

void Panel::show(int n)
{
    // tr("注释") is not a text
    m_label->setText(trDock("周期%1秒").arg(n));
    m_label->setText(QStringLiteral("tr(\"字符串\")"));
}
