#pragma once

#include "app/ngstopfile.h"

#include <QString>
#include <QVector>

class CycleRegisters;
class OperationRecord;
class OperatorPanel;

// The NG stop the machine is in: the step that stopped it (the re-detection runs that step),
// a serial that tells one stop from the one before (an operator's answer belongs to one stop),
// its NG cameras in the operation record, the Modbus NG-stop register, and the file that keeps
// it across a crash or a restart (NgStopFile). A stop the file cannot keep (a full disk, a
// folder in the way) is recorded and shown, and written again until it is kept.
class NgStop {
public:
    // A stop not kept is written again every this many passes.
    static constexpr int kRetryPasses = 10;

    NgStop(const QString &workDir, CycleRegisters *registers, OperationRecord *record, OperatorPanel *panel);

    int step() const { return m_step; }
    int serial() const { return m_serial; }

    // The machine stops on `step`, judged NG by the cameras of `cameraMask`.
    void begin(int step, int cameraMask);
    // The stop kept when the program ended, if there was one.
    bool kept(int stepCount, int cameraCount, NgStopFile::Stop &stop) const;
    // That stop is on again.
    void restore(const NgStopFile::Stop &stop);
    // The stop is over (the file goes, the register drops).
    void end();
    // A pass of the NG alarm view: a stop not yet kept is written again now and then.
    void keepTrying();
    bool kept() const { return !m_unkept; }

    // The record line of a stop: "camera 1 NG, camera 3 NG ... alarm".
    static QString camerasText(int cameraMask);
    // The mask of the cameras judged NG (false).
    static int ngMask(const QVector<bool> &cameraOk);

private:
    void publish(int step, int cameraMask);
    void record(const QString &text) const;

    NgStopFile m_file;
    CycleRegisters *m_registers;
    OperationRecord *m_record;  // may be null
    OperatorPanel *m_panel;
    int m_step = 0;
    int m_cameraMask = 0;
    int m_serial = 0;
    bool m_unkept = false;
    int m_passesToRetry = 0;
};
