#pragma once

#include "app/monitorstatus.h"
#include "app/productioncounters.h"
#include "base/systemlimits.h"

#include <QVector>

#include <cstdint>

class ModbusServer;

// The read registers the cycle publishes over Modbus (0-based addresses; 32-bit values take
// two registers, high word first). Registers not named here stay 0.
namespace ModbusRegisterMap {

constexpr int kDetectionRunning = 0;    // 1 running, 0 stopped
constexpr int kNgStop = 1;              // 0 none, 1 stopped on a product step, 2 on a mould step
constexpr int kParamGroup = 2;          // parameter group index, low 16 bits
constexpr int kStatus = MonitorStatus::kRegister;  // what holds the machine (MonitorStatus bits)
constexpr int kTotal = 50;              // cycles of the machine (32 bit)
constexpr int kNg = 52;                 // NG cycles
constexpr int kOk = 54;                 // OK cycles = total - NG
constexpr int kCameraCounters = 56;     // per camera: total, NG, OK (32 bit each)
constexpr int kCameraCounterStride = 6;
constexpr int kVerdict = 150;           // last verdict, image regions, temperature regions
constexpr int kCameraVerdicts = 153;    // per camera: overall, image, temperature
constexpr int kCameraVerdictStride = 3;
constexpr int kTemperatures = 200;      // k-th value measured in the last step (32 bit, signed)

// Verdict register values.
constexpr uint16_t kVerdictOk = 1;
constexpr uint16_t kVerdictNg = 2;

// The NG stop register's value for a stop on a step of `side` (0 product, 1 mould).
constexpr uint16_t ngStopValue(int side) { return uint16_t(side + 1); }

// One 32-bit counter register pair.
struct Counter {
    int address;
    uint32_t value;
    bool operator==(const Counter &o) const { return address == o.address && value == o.value; }
};
// The counter registers of the machine and of the cameras that exist.
QVector<Counter> counters(const ProductionCounters &c, int cameraCount);

// One camera's results of the last verdict.
struct CameraVerdict {
    bool ok = true;
    bool imageOk = true;
    bool tempOk = true;
};
// The verdict block from kVerdict: the three "any NG" words, then three words per camera.
QVector<uint16_t> verdictBlock(const QVector<CameraVerdict> &cameras);

// The temperature block from kTemperatures: two registers per value (rounded, signed 32 bit),
// padded with zeros over the registers of a longer list published before.
QVector<uint16_t> temperatureBlock(const QVector<double> &measured, int publishedBefore);

} // namespace ModbusRegisterMap

// Writes the cycle's registers into the Modbus server (none: nothing is written) and keeps
// what a later write must know (the status last written, the temperature registers in use).
class CycleRegisters {
public:
    explicit CycleRegisters(ModbusServer *server) : m_server(server) {}

    void setDetectionRunning(bool running);
    void setNgStop(int side);  // -1: no NG stop
    void setParamGroup(int index);
    void setStatus(int bits);
    void publishCounters(const ProductionCounters &c, int cameraCount);
    void publishVerdict(const QVector<ModbusRegisterMap::CameraVerdict> &cameras);
    // The values measured in a step; nothing is written when neither this step nor the one
    // before measured anything.
    void publishTemperatures(const QVector<double> &measured);

private:
    ModbusServer *m_server;
    int m_publishedStatus = -1;
    int m_publishedTemperatures = 0;  // registers written by the last step
};
