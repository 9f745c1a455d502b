/*
 * Keeps the machine's production counters for the cycle. load reads them from the counter file in
 * the working folder and publishes them to the Modbus registers. beginCycle clears the per-camera
 * NG marks, and judged gathers each step's NG cameras into those marks until a mould verdict
 * counts the whole cycle. Each count is then published and posted to the background writer; clear
 * zeros, publishes and posts in the same way.
 */
#include "cyclecounting.h"

#include "app/countwriter.h"
#include "app/cycleregisters.h"

#include <QDir>

const char *const CycleCounting::kFileName = "count.txt";

CycleCounting::CycleCounting(const QString &workDir, CycleRegisters *registers, int cameraCount)
    : m_path(QDir(workDir).filePath(QLatin1String(kFileName))),
      m_registers(registers),
      m_cameraCount(qBound(0, cameraCount, SystemLimits::kCameras)),
      m_writer(std::make_unique<CountWriter>(m_path))
{
}

CycleCounting::~CycleCounting() = default;

bool CycleCounting::flushWrites() { return m_writer->flush(); }

void CycleCounting::load()
{
    m_counters.CountRead(m_path);
    publish();
}

void CycleCounting::beginCycle()
{
    for (bool &ng : m_cycleNg)
        ng = false;
}

bool CycleCounting::judged(const QVector<bool> &cameraOk, bool mouldVerdict)
{
    // Marks only accumulate within a cycle: camera 1 NG at the product step and OK at the mould
    // step still adds one to cameraNg[1] and one to ng.
    for (int i = 0; i < m_cameraCount && i < cameraOk.size(); ++i)
        if (!cameraOk[i])
            m_cycleNg[i] = true;
    // A step without the mould verdict only records NG marks and leaves the counters, registers
    // and file untouched.
    if (!mouldVerdict)
        return false;
    bool anyCycleNg = false;
    for (int i = 0; i < m_cameraCount; ++i) {
        ++m_counters.cameraTotal[i];
        if (m_cycleNg[i]) {
            ++m_counters.cameraNg[i];
            anyCycleNg = true;
        }
    }
    if (anyCycleNg)
        ++m_counters.ng;
    ++m_counters.total;
    publish();
    write();
    return true;
}

void CycleCounting::clear()
{
    m_counters.clear();
    publish();
    write();
}

void CycleCounting::publish() { m_registers->publishCounters(m_counters, m_cameraCount); }

void CycleCounting::write() { m_writer->post(m_counters); }
