#include "cyclecommands.h"

#include "app/inspectioncycle.h"

CycleCommands::CycleCommands(InspectionCycle *cycle, QObject *parent) : QObject(parent), m_cycle(cycle)
{
    qRegisterMetaType<CycleState>("CycleState");
    connect(m_cycle, &InspectionCycle::sigStateChanged, this, &CycleCommands::sigStateChanged);
}

CycleState CycleCommands::state() const { return m_cycle->state(); }

void CycleCommands::startStop() { m_cycle->SlotStartStop(); }
void CycleCommands::reTrain() { m_cycle->SlotReTrain(); }
void CycleCommands::manualTrigger(int step) { m_cycle->SlotManualTrig(step); }

void CycleCommands::redetect()
{
    // Only the NG alarm view re-detects on the operator's word; elsewhere the machine's signals
    // start detection.
    if (m_cycle->state().screen == ScreenMode::NgAlarm)
        m_cycle->SlotReCheck();
}

void CycleCommands::dontDetect()
{
    if (m_cycle->state().screen == ScreenMode::NgAlarm)
        m_cycle->SlotNoCheckCur();
}

void CycleCommands::addAsTemplate() { m_cycle->SlotAddTemp(); }

void CycleCommands::openSettings(std::function<void()> open) { m_cycle->SlotSystemPara(std::move(open)); }
void CycleCommands::openRegionEditor(std::function<void()> open) { m_cycle->SlotAdjustArea(std::move(open)); }
void CycleCommands::closeRegionEditor() { m_cycle->SlotReturn(); }

void CycleCommands::setPagesOpen(bool open) { m_cycle->setPagesOpen(open); }
void CycleCommands::showCamera(int c) { m_cycle->showCamera(c); }
void CycleCommands::clearCounters() { m_cycle->SlotClearCount(); }
void CycleCommands::confirmRestoredSettings() { m_cycle->SlotConfirmRestoredSettings(); }
void CycleCommands::switchGroup(int g) { m_cycle->SlotChangeParamGroup(g); }
bool CycleCommands::login(const QString &password) { return m_cycle->acceptPassword(password); }
void CycleCommands::logout() { m_cycle->TimerLogout(); }
