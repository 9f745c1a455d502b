#pragma once

#include "app/machineoutputs.h"

#include <QString>

class CycleRegisters;
class OperationRecord;
class OperatorPanel;

// What holds the machine, as the operator and the plant learn of it: a stalled cycle, a silent
// or not-applying IO board, a lost camera, no input signal in time, damaged settings. Each is
// written in the operation record, shown on the panel while it lasts and raised in the Modbus
// status register (MonitorStatus bits). The cuts are the cycle's and the link's; this part
// tells of them.
class MachineHolds {
public:
    MachineHolds(OperatorPanel *panel, OperationRecord *record, CycleRegisters *registers);

    int statusBits() const { return m_status; }
    void setStatusBits(int bits, bool on);

    // This pass's report of the link: faults that began are recorded, the board's state shown
    // (and its return recorded), the bits follow.
    void linkReport(const MachineOutputs::LinkReport &link);

    // A camera is not connected; every camera answers again.
    void cameraLost();
    void camerasBack();
    bool camerasOk() const { return m_camerasOk; }

    // No input signal within the watchdog's time; an input came. inputCame() is true when the
    // no-input message was up (and now is not).
    void noInput();
    bool inputCame();
    bool noInputShown() const { return m_noInput; }

private:
    void record(const QString &text) const;

    OperatorPanel *m_panel;
    OperationRecord *m_record;  // may be null
    CycleRegisters *m_registers;
    int m_status = 0;
    bool m_camerasOk = true;
    bool m_noInput = false;
};
