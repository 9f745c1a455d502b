#pragma once

#include "app/productioncounters.h"
#include "base/systemlimits.h"

#include <QString>
#include <QVector>

class CycleRegisters;

// The production counters as the cycle keeps them. A moulding cycle counts at its mould
// verdict, NG when any camera was NG in any step of it; each count is on disk at once
// ("count.txt" in the working folder, so a power cut during the stop that follows keeps it) and
// in the Modbus counter registers.
class CycleCounting {
public:
    static const char *const kFileName;

    CycleCounting(const QString &workDir, CycleRegisters *registers, int cameraCount);

    const ProductionCounters &counters() const { return m_counters; }
    // The counters kept in the file (none: zero), published.
    void load();
    // A new moulding cycle: no camera NG yet.
    void beginCycle();
    // A judged step: its NG cameras make the cycle NG for them; a mould verdict counts the
    // cycle. True when the counters changed.
    bool judged(const QVector<bool> &cameraOk, bool mouldVerdict);
    // Every counter to zero, published and written.
    void clear();

private:
    void publish();
    void write() const;

    QString m_path;
    CycleRegisters *m_registers;
    int m_cameraCount;
    ProductionCounters m_counters;
    bool m_cycleNg[SystemLimits::kCameras] = {};
};
