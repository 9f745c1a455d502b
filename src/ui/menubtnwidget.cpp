#include "menubtnwidget.h"

#include "app/cyclecommands.h"
#include "helppage.h"
#include "main_menubtnwidget.h"
#include "notyetpage.h"

#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

MenuBtnWidget::MenuBtnWidget(CycleCommands *commands, QWidget *parent)
    : QWidget(parent), m_commands(commands), m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("MenuBtnWidget"));
    setFixedWidth(kWidth);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(m_stack);

    m_main = new Main_MenuBtnWidget(m_stack);
    m_editor = new QWidget(m_stack);
    m_editor->setObjectName(QStringLiteral("_DrawROI_MenuBtn"));
    m_stack->addWidget(m_main);
    m_stack->addWidget(m_editor);

    connect(m_main->systemButton(), &QToolButton::clicked, this, &MenuBtnWidget::SlotSystemPara);
    connect(m_main->areaButton(), &QToolButton::clicked, this, &MenuBtnWidget::SlotAdjustArea);
    connect(m_main->statisticsButton(), &QToolButton::clicked, this, &MenuBtnWidget::SlotShowStatisticsWidget);
    connect(m_main->temperatureButton(), &QToolButton::clicked, this, &MenuBtnWidget::SlotTemperatureChart);
    connect(m_main->cavityButton(), &QToolButton::clicked, this, [this] { SlotManualTrig(1); });
    connect(m_main->productButton(), &QToolButton::clicked, this, [this] { SlotManualTrig(0); });
    connect(m_main->helpButton(), &QToolButton::clicked, this, &MenuBtnWidget::SlotHelp);
    // The cycle closes the pages (an NG stop, a finished re-sampling): they go from the screen.
    // States published before the cycle took the page's opening still say closed: only a close
    // after the cycle said open counts.
    if (m_commands)
        connect(m_commands, &CycleCommands::sigStateChanged, this, [this](const CycleState &s) {
            if (!pageShown())
                return;
            if (s.pagesOpen)
                m_pageTaken = true;
            else if (m_pageTaken)
                m_notYet->hide();
        });
}

void MenuBtnWidget::showPage(int page)
{
    const int shown = page >= 0 && page < m_stack->count() ? page : 0;
    m_stack->setCurrentIndex(shown);
    // Only the page shown asks for room: a tall page kept behind it must not stretch the window.
    for (int i = 0; i < m_stack->count(); ++i)
        m_stack->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    setFixedWidth(shown == kEditorPage ? kEditorWidth : shown == kNgPage ? kNgWidth : kWidth);
}

HelpPage *MenuBtnWidget::helpPage()
{
    if (!m_help)
        m_help = new HelpPage(window());
    return m_help;
}

NotYetPage *MenuBtnWidget::notYetPage()
{
    if (!m_notYet)
        m_notYet = new NotYetPage(window());
    return m_notYet;
}

bool MenuBtnWidget::pageShown() const
{
    return m_notYet && m_notYet->isVisible() && m_notYetBlocks;
}

void MenuBtnWidget::openNotYet(const QToolButton *button, const QString &text, bool blocks, std::function<void()> onBack)
{
    m_notYetBlocks = blocks;
    m_pageTaken = false;
    // A page that stands for the settings or the region editor holds the cycle's commands
    // while it is open: the cycle knows before the page shows, and again when back is pressed.
    if (blocks && m_commands) {
        m_commands->setPagesOpen(true);
        CycleCommands *commands = m_commands;
        onBack = [commands, onBack] {
            commands->setPagesOpen(false);
            if (onBack)
                onBack();
        };
    }
    // The button's name may be broken over two lines; the page's title is one.
    notYetPage()->open(button->text().replace(QLatin1Char('\n'), QLatin1Char(' ')), text, std::move(onBack));
}

void MenuBtnWidget::SlotSystemPara()
{
    if (!m_commands)
        return;
    // The answer may come later (password box); the page is opened only if this menu is still
    // there then.
    QPointer<MenuBtnWidget> self(this);
    m_commands->openSettings([self] {
        if (self)
            self->openNotYet(self->m_main->systemButton(), tr("系统参数页面尚未提供。"), true);
    });
}

void MenuBtnWidget::SlotAdjustArea()
{
    // After the login the cycle enters the editing screen; the window shows the editor there.
    if (m_commands)
        m_commands->openRegionEditor([] {});
}

void MenuBtnWidget::SlotShowStatisticsWidget()
{
    openNotYet(m_main->statisticsButton(), tr("生产统计页面尚未提供。"), false);
}

void MenuBtnWidget::SlotTemperatureChart()
{
    openNotYet(m_main->temperatureButton(), tr("温度波形图页面尚未提供。"), false);
}

void MenuBtnWidget::SlotManualTrig(int step)
{
    if (m_commands)
        m_commands->manualTrigger(step);
}

void MenuBtnWidget::SlotHelp()
{
    helpPage()->open();
}
