/*
 * Turns link, camera and input-signal events into lines in the operation record, panel messages
 * and bits of the status word sent to CycleRegisters. The status word lives here and is written to
 * the registers whole after every change. linkReport takes each pass's report from
 * MachineOutputs::superviseLink. cameraLost/camerasBack and noInput/inputCame work as pairs, and
 * each pair keeps a flag so that its message is hidden once when the condition ends.
 */
#include "machineholds.h"

#include "app/cycleregisters.h"
#include "app/monitorstatus.h"
#include "app/operationrecord.h"
#include "app/operatorpanel.h"
#include "base/texts.h"
#include "io/iothread.h"

MachineHolds::MachineHolds(OperatorPanel *panel, OperationRecord *record, CycleRegisters *registers)
    : m_panel(panel), m_record(record), m_registers(registers)
{
}

void MachineHolds::record(const QString &text) const
{
    // The operation record may be null, and then nothing is recorded.
    if (m_record)
        m_record->InsertRecord(text);
}

void MachineHolds::setStatusBits(int bits, bool on)
{
    // For example, m_status 0b0101 with bits 0b0100 and on false gives 0b0001. Every call rewrites
    // the register, even when nothing changed.
    m_status = on ? (m_status | bits) : (m_status & ~bits);
    m_registers->setStatus(m_status);
}

void MachineHolds::linkReport(const MachineOutputs::LinkReport &link)
{
    if (link.newFaults & IOThread::Stalled)
        record(Text(Texts::CycleStalled));
    if (link.newFaults & IOThread::Silent)
        record(Text(Texts::IoBoardNotAnswering));
    if (link.newFaults & IOThread::NotApplying)
        record(Text(Texts::IoBoardNotApplying));
    // When both board faults stand, the Silent text is shown. When the faults clear, the message
    // is hidden and the return is recorded.
    if (link.boardFaultsChanged) {
        if (link.boardFaults) {
            m_panel->showMessage(Text(link.boardFaults & IOThread::Silent ? Texts::IoBoardNotAnswering
                                                                          : Texts::IoBoardNotApplying));
        } else {
            m_panel->hideMessage();
            record(Text(Texts::IoBoardAnsweringAgain));
        }
    }
    if (link.degradedChanged) {
        record(Text(link.degraded ? Texts::IoLinkDegraded : Texts::IoLinkSoundAgain));
        // Once the link is sound again, the message is hidden only when no board fault stands, so
        // a board fault's message stays up.
        if (link.degraded)
            m_panel->showMessage(Text(Texts::IoLinkDegraded));
        else if (!link.boardFaults)
            m_panel->hideMessage();
    }
    // These four bits follow the report on every pass, not just on changes; a nonzero mask counts
    // as on.
    setStatusBits(MonitorStatus::IoLinkDegraded, link.degraded);
    setStatusBits(MonitorStatus::IoBoardSilent, link.boardFaults & IOThread::Silent);
    setStatusBits(MonitorStatus::IoBoardNotApplying, link.boardFaults & IOThread::NotApplying);
    setStatusBits(MonitorStatus::ClampingHeld, link.clampHeld);
}

void MachineHolds::cameraLost()
{
    setStatusBits(MonitorStatus::CameraLost, true);
    m_panel->showMessage(Text(Texts::CameraUnavailable));
    m_camerasOk = false;
}

void MachineHolds::camerasBack()
{
    // Repeated calls while the cameras are fine neither hide a panel message nor rewrite the
    // registers.
    if (m_camerasOk)
        return;
    m_camerasOk = true;
    m_panel->hideMessage();
    setStatusBits(MonitorStatus::CameraLost, false);
}

void MachineHolds::noInput()
{
    record(Text(Texts::NoInputSignal));
    m_panel->showMessage(Text(Texts::NoInputSignal));
    m_noInput = true;
}

bool MachineHolds::inputCame()
{
    // False when no no-input message was up, so the panel is left alone.
    if (!m_noInput)
        return false;
    m_noInput = false;
    m_panel->hideMessage();
    return true;
}
