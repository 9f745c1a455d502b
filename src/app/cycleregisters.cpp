/*
 * Turns the counters, verdicts and measured temperatures into Modbus read-register contents, and
 * CycleRegisters writes them into the server when there is one. The free functions in
 * ModbusRegisterMap only compute addresses and values. The class adds what depends on earlier
 * writes: the status is rewritten only when it changes, and the temperature block is padded over
 * the registers a longer earlier list used.
 */
#include "cycleregisters.h"

#include "io/modbusserver.h"

#include <algorithm>
#include <cmath>

namespace ModbusRegisterMap {

QVector<Counter> counters(const ProductionCounters &c, int cameraCount)
{
    // OK is derived as total minus NG, e.g. total 120 and ng 7 give 113 at kOk; each value goes
    // out as one 32-bit register pair.
    QVector<Counter> regs{{kTotal, uint32_t(c.total)}, {kNg, uint32_t(c.ng)}, {kOk, uint32_t(c.total - c.ng)}};
    for (int i = 0; i < cameraCount && i < SystemLimits::kCameras; ++i) {
        // Each camera takes kCameraCounterStride registers: total at base, NG at base+2, OK at
        // base+4. Camera 2 starts at 56 + 12 = 68.
        const int base = kCameraCounters + kCameraCounterStride * i;
        regs << Counter{base, uint32_t(c.cameraTotal[i])} << Counter{base + 2, uint32_t(c.cameraNg[i])}
             << Counter{base + 4, uint32_t(c.cameraTotal[i] - c.cameraNg[i])};
    }
    return regs;
}

QVector<uint16_t> verdictBlock(const QVector<CameraVerdict> &cameras)
{
    auto word = [](bool ok) { return ok ? kVerdictOk : kVerdictNg; };
    bool allOk = true, imagesOk = true, tempsOk = true;
    for (const CameraVerdict &c : cameras) {
        allOk = allOk && c.ok;
        imagesOk = imagesOk && c.imageOk;
        tempsOk = tempsOk && c.tempOk;
    }
    // Each summary word is NG when any camera had that kind of NG; an empty camera list gives
    // three OK words and nothing more.
    QVector<uint16_t> regs{word(allOk), word(imagesOk), word(tempsOk)};
    for (const CameraVerdict &c : cameras)
        regs << word(c.ok) << word(c.imageOk) << word(c.tempOk);
    return regs;
}

QVector<uint16_t> temperatureBlock(const QVector<double> &measured, int publishedBefore)
{
    QVector<uint16_t> regs;
    for (double v : measured) {
        // Rounded to nearest, then the signed bit pattern is split high word first: -3.6 becomes
        // -4, written as 0xFFFF, 0xFFFC.
        const uint32_t value = uint32_t(int32_t(std::lround(v)));
        regs << uint16_t(value >> 16) << uint16_t(value & 0xFFFF);
    }
    // Zeros cover the tail of a longer earlier list: 6 registers before and one value now give 6
    // registers, the last four zero.
    regs.resize(std::max(regs.size(), publishedBefore));
    return regs;
}

} // namespace ModbusRegisterMap

using namespace ModbusRegisterMap;

void CycleRegisters::setDetectionRunning(bool running)
{
    if (m_server)
        m_server->SetReadRegister(kDetectionRunning, running ? 1 : 0);
}

void CycleRegisters::setNgStop(int side)
{
    if (m_server)
        m_server->SetReadRegister(kNgStop, side < 0 ? 0 : ngStopValue(side));
}

void CycleRegisters::setParamGroup(int index)
{
    if (m_server)
        m_server->SetReadRegister(kParamGroup, uint16_t(index & 0xFFFF));
}

void CycleRegisters::setStatus(int bits)
{
    // m_publishedStatus starts at -1, so the first call writes even a status of 0.
    if (m_server && bits != m_publishedStatus) {
        m_server->SetReadRegister(kStatus, uint16_t(bits));
        m_publishedStatus = bits;
    }
}

void CycleRegisters::publishCounters(const ProductionCounters &c, int cameraCount)
{
    if (!m_server)
        return;
    for (const Counter &r : counters(c, cameraCount))
        m_server->SetReadRegister32(r.address, r.value);
}

void CycleRegisters::publishVerdict(const QVector<CameraVerdict> &cameras)
{
    if (m_server)
        m_server->SetReadRegisters(kVerdict, verdictBlock(cameras));
}

void CycleRegisters::publishTemperatures(const QVector<double> &measured)
{
    if (!m_server || (measured.isEmpty() && m_publishedTemperatures == 0))
        return;
    m_server->SetReadRegisters(kTemperatures, temperatureBlock(measured, m_publishedTemperatures));
    // Records the registers this step wrote, two per value, so the next call knows how far to pad.
    m_publishedTemperatures = measured.size() * 2;
}
