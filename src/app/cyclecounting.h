#pragma once

#include "app/productioncounters.h"
#include "base/systemlimits.h"

#include <QString>
#include <QVector>

#include <memory>

class CountWriter;
class CycleRegisters;

// The production counters as the cycle keeps them. A moulding cycle counts at its mould
// verdict, NG when any camera was NG in any step of it; each count is in the Modbus counter
// registers at once and handed to the counter file's writer, which puts it on disk within a few
// ms on a thread of its own ("count.txt" in the working folder, so a power cut during the stop
// that follows keeps it). The destructor waits until the newest counters are written.
class CycleCounting {
public:
    static const char *const kFileName;

    CycleCounting(const QString &workDir, CycleRegisters *registers, int cameraCount);
    ~CycleCounting();
    CycleCounting(const CycleCounting &) = delete;
    CycleCounting &operator=(const CycleCounting &) = delete;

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
    // Waits until every count so far has been tried on disk; true when the newest is there.
    // For tests and the program's end only.
    bool flushWrites();

private:
    void publish();
    void write();

    QString m_path;
    CycleRegisters *m_registers;
    int m_cameraCount;
    ProductionCounters m_counters;
    std::unique_ptr<CountWriter> m_writer;
    bool m_cycleNg[SystemLimits::kCameras] = {};
};
