/*
 * Builds the main window's bottom bar: the IO lamps, a stretch, the clock area and two large
 * buttons, styled by one sheet that colours the start/stop button from its is_running property.
 * The buttons only send the cycle's commands. The start/stop button's text, icon and colour come
 * from the status model through showStartStopLook, which runs once at construction and then on
 * each changed signal. So a press changes the button only after the cycle publishes its new state.
 */
#include "dottomdockwidget.h"

#include "app/cyclecommands.h"
#include "dottomdock_describe.h"
#include "iostatuswidget_2.h"
#include "look.h"
#include "present/cyclestatusmodel.h"
#include "present/windowviews.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVariant>

namespace {

// The dock's own look: the two buttons are the largest targets of the monitoring screen and
// read from two metres (the icon at the left, bold text at the right).
const char *const kDockStyle = R"(
QWidget#pWgtDottomDock { background-color: #1B2126; }
QPushButton#_btn_repick, QPushButton#_btn_startstop {
    min-width: 160px; min-height: 80px; max-height: 80px;
    padding: 0px 10px; border: none; border-radius: 0px;
    text-align: right; font-size: 24px; font-weight: bold; color: #ffffff;
}
QPushButton#_btn_repick { background-color: #4F5963; }
QPushButton#_btn_startstop { background-color: #2687F2; }
QPushButton#_btn_startstop[is_running="true"] { background-color: #F24C3F; }
QPushButton#_btn_repick:pressed, QPushButton#_btn_startstop:pressed {
    background-color: #FFC107; color: #2687F2;
}
)";

} // namespace

DottomDockWidget::DottomDockWidget(CycleCommands *commands, CycleStatusModel *model, IoLampsModel *lamps,
                                   QWidget *parent)
    : QWidget(parent), m_commands(commands), m_model(model)
{
    setObjectName(QStringLiteral("pWgtDottomDock"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(kDockStyle));

    m_lamps = new IOStatusWidget_2(lamps, this);
    m_describe = new DottomDock_Describe(m_model, this);

    m_repick = new QPushButton(Look::icon(QStringLiteral("Retrain")), tr("重新取样"), this);
    m_repick->setObjectName(QStringLiteral("_btn_repick"));
    m_startStop = new QPushButton(this);
    m_startStop->setObjectName(QStringLiteral("_btn_startstop"));
    // Neither button takes focus, so a tap leaves no focus frame and the keyboard cannot press
    // them.
    for (QPushButton *b : {m_repick, m_startStop}) {
        b->setIconSize(QSize(40, 40));
        b->setFocusPolicy(Qt::NoFocus);
    }

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(m_lamps);
    row->addStretch(1);
    row->addWidget(m_describe);
    row->addWidget(m_repick);
    row->addWidget(m_startStop);

    connect(m_repick, &QPushButton::clicked, this, &DottomDockWidget::SlotReTrain);
    connect(m_startStop, &QPushButton::clicked, this, &DottomDockWidget::SlotStartStop);
    // The model is required, because showStartStopLook reads it without a null check; the commands
    // may be null.
    connect(m_model, &CycleStatusModel::changed, this, &DottomDockWidget::showStartStopLook);
    showStartStopLook();
}

// Delegates with the commands, status model and lamps model taken from the window's views.
DottomDockWidget::DottomDockWidget(const WindowViews &views, QWidget *parent)
    : DottomDockWidget(views.commands(), views.status(), views.lamps(), parent)
{
}

void DottomDockWidget::SlotReTrain()
{
    if (m_commands)
        m_commands->reTrain();
}

void DottomDockWidget::SlotStartStop()
{
    if (!m_commands)
        return;
    // Applied on the cycle's thread; the button's look follows the state it then publishes.
    m_commands->startStop();
}

void DottomDockWidget::showStartStopLook()
{
    const bool running = m_model->startStopRunning();
    m_startStop->setText(m_model->startStopText());
    m_startStop->setIcon(Look::icon(running ? QStringLiteral("Stop") : QStringLiteral("StartStop")));
    // Style rules on a dynamic property are not reapplied just by setting it, so the button is
    // restyled only when the flag flips. It is also restyled on the first call, when the property
    // is still unset and toBool would read false like a stopped state.
    if (m_startStop->property("is_running").toBool() != running || !m_startStop->property("is_running").isValid()) {
        m_startStop->setProperty("is_running", running);
        Look::restyle(m_startStop);
    }
}
