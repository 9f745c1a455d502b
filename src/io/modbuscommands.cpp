/*
 * Turns Modbus write requests into command signals in two stages. On the server's thread, the
 * write check installed in the constructor calls admit, which refuses a group-switch value that
 * names no group and then refuses a second command from the same peer within kCommandIntervalMs.
 * The sigWriteChange handler, also on the server's thread, queues SlotModbusDataChange to this
 * object's thread only when a command address was written. There handleCommands reads the stored
 * value back from the server and emits the signals, while a timer hands out refusals as one count
 * per period.
 */
#include "modbuscommands.h"

#include "io/modbusserver.h"
#include "params/paramgroups.h"
#include "params/sysparam.h"

#include <modbus/modbus.h>

#include <glog/logging.h>

#include <QElapsedTimer>

#include <chrono>
#include <ctime>

namespace {

// Processor time of the calling thread, in nanoseconds.
qint64 threadCpuNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds are scaled to nanoseconds in 64 bits, e.g. 2 s and 500 ns give 2000000500.
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Number of groups when g names none of them, else -1.
int groupsIfOutside(const QString &dir, int g)
{
    // The groups are listed afresh on each call, so a group added or removed since the last call
    // counts.
    const int count = ParamGroups::list(dir).size();
    // Example: with 3 groups, g = 2 gives -1, while g = 3 or g = -1 gives 3.
    return g >= 0 && g < count ? -1 : count;
}

qint64 monotonicMs()
{
    // The steady clock keeps peer intervals correct when the wall clock is set.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

ModbusCommands::ModbusCommands(ModbusServer *server, const SysParam *params, const QString &dir, QObject *parent)
    : QObject(parent),
      m_server(server),
      m_params(params),
      m_dir(dir)
{
    // Only writes of command addresses (taken at most once a second per peer) cross to this
    // thread; other writes are stored and need nothing here, so no flood of them queues events.
    connect(
        server, &ModbusServer::sigWriteChange, this,
        [this](QList<int> written) {
            // Runs on the server's thread after the values were stored; the first command address
            // found queues the whole list once, so a write covering both addresses yields one
            // queued call.
            for (int address : written) {
                if (writesCommand(address, 1)) {
                    QMetaObject::invokeMethod(
                        this, [this, written] { SlotModbusDataChange(written); }, Qt::QueuedConnection);
                    return;
                }
            }
        },
        Qt::DirectConnection);
    // Called under the server's check lock for each well-formed write request; a non-zero result
    // is sent back as the exception code and nothing is stored.
    server->setWriteCheck([this](const QString &peer, int start, const QVector<uint16_t> &values) {
        return admit(peer, start, values, monotonicMs());
    });
    connect(&m_reportTimer, &QTimer::timeout, this, &ModbusCommands::TimerReportRefused);
    m_reportTimer.start(kRefusalReportMs);
}

ModbusCommands::~ModbusCommands()
{
    // The server may outlive this object: its check must not reach it any more.
    m_server->setWriteCheck({});
}

bool ModbusCommands::writesCommand(int start, int count)
{
    for (int address : kCommandAddresses)
        if (address >= start && address < start + count)
            return true;
    return false;
}

int ModbusCommands::admit(const QString &peer, int start, const QVector<uint16_t> &values, qint64 nowMs)
{
    // The group check comes first, so a bad group index is refused even from a peer within its
    // interval and is not counted as too frequent.
    const int invalid = checkWrite(m_dir, start, values);
    // Writes touching no command address pass without entering the peer table.
    if (invalid != 0 || !writesCommand(start, values.size()))
        return invalid;
    {
        QMutexLocker lock(&m_gateLock);
        const auto last = m_lastTaken.constFind(peer);
        // Example: a command taken at 10000 ms refuses the peer's commands up to 10999 ms; one at
        // 11000 ms is taken.
        if (last != m_lastTaken.constEnd() && nowMs - *last < kCommandIntervalMs) {
            m_refused.fetch_add(1);
            m_refusedSinceReport.fetch_add(1);
            return MODBUS_EXCEPTION_SLAVE_OR_SERVER_BUSY;
        }
        // Only peers whose interval has run out are dropped, and those would be taken anyway, so
        // trimming changes no decision.
        if (m_lastTaken.size() > kPeerTableTrim) {
            for (auto it = m_lastTaken.begin(); it != m_lastTaken.end();) {
                if (nowMs - *it >= kCommandIntervalMs)
                    it = m_lastTaken.erase(it);
                else
                    ++it;
            }
        }
        // Only a taken command restarts the peer's interval; refused ones do not extend it.
        m_lastTaken.insert(peer, nowMs);
    }
    m_taken.fetch_add(1);
    return 0;
}

void ModbusCommands::TimerReportRefused()
{
    // The exchange resets the count in one step, so refusals added meanwhile on the server's
    // thread go to the next report.
    const int count = m_refusedSinceReport.exchange(0);
    if (count <= 0)
        return;
    LOG(WARNING) << "modbus: " << count << " command(s) refused in the last " << kRefusalReportMs / 1000
                 << " s: sent within " << kCommandIntervalMs << " ms of the peer's last command";
    emit sigCommandsRefused(count);
}

int ModbusCommands::checkWrite(const QString &dir, int start, const QVector<uint16_t> &values)
{
    // Position of the group-switch register inside this write: start 0 with two values gives 1;
    // start 2 gives -1, so the write carries no group index and passes.
    const int at = kSwitchGroupAddress - start;
    if (at < 0 || at >= values.size())
        return 0;
    const int g = values[at];
    const int count = groupsIfOutside(dir, g);
    if (count < 0)
        return 0;
    LOG(WARNING) << "modbus: group switch to index " << g << " refused: " << count
                 << " parameter group(s), nothing stored";
    return MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;
}

int ModbusCommands::currentGroupIndex() const
{
    // Without a record, group 0 counts as current.
    return m_params ? m_params->paramGroupIndex : 0;
}

void ModbusCommands::SlotModbusDataChange(QList<int> chg_WriteData_index)
{
    LOG(INFO) << "ModbusCommands::SlotModbusDataChange";
    QElapsedTimer took;
    took.start();
    // Wall time and processor time are measured around the handling, including any slot the
    // emitted signals run directly.
    const qint64 cpuFrom = threadCpuNs();
    handleCommands(chg_WriteData_index);
    m_handled.fetch_add(1);
    const qint64 us = took.nsecsElapsed() / 1000;
    if (us > m_longestHandlingUs.load())
        m_longestHandlingUs.store(us);
    const qint64 cpuUs = (threadCpuNs() - cpuFrom) / 1000;
    if (cpuUs > m_longestHandlingCpuUs.load())
        m_longestHandlingCpuUs.store(cpuUs);
}

void ModbusCommands::handleCommands(const QList<int> &chg_WriteData_index)
{
    for (int address : chg_WriteData_index) {
        if (address == kClearCountersAddress) {
            LOG(INFO) << "clear count";
            emit sigClearCounters();
        } else if (address == kSwitchGroupAddress) {
            LOG(INFO) << "change paramgroup";
            uint16_t g = 0;
            // Reads the value the server stored, which may be newer than the write that queued
            // this call.
            if (!m_server->GetWriteRegister(kSwitchGroupAddress, g))
                continue;
            const int current = currentGroupIndex();
            // Switching to the current group emits nothing.
            if (int(g) == current) {
                LOG(INFO) << "paramgroup index is same, index is " << current;
                continue;
            }
            // Checked again here: a group may have been deleted since the request was taken.
            const int count = groupsIfOutside(m_dir, g);
            if (count >= 0) {
                LOG(WARNING) << "paramgroup index " << g << " names no group (" << count
                             << " parameter group(s)); not switched";
                continue;
            }
            LOG(INFO) << "paramgroup change requested, index is " << g;
            emit sigSwitchParamGroup(int(g));
        }
    }
}
