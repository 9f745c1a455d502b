#include "modbuscommands.h"

#include "io/modbusserver.h"
#include "params/paramgroups.h"
#include "params/sysparam.h"

#include <modbus/modbus.h>

#include <glog/logging.h>

namespace {
// Number of groups when g names none of them, else -1.
int groupsIfOutside(const QString &dir, int g)
{
    const int count = ParamGroups::list(dir).size();
    return g >= 0 && g < count ? -1 : count;
}
} // namespace

ModbusCommands::ModbusCommands(ModbusServer *server, const SysParam *params, const QString &dir, QObject *parent)
    : QObject(parent),
      m_server(server),
      m_params(params),
      m_dir(dir)
{
    connect(server, &ModbusServer::sigWriteChange, this, &ModbusCommands::SlotModbusDataChange,
            Qt::QueuedConnection);
    server->setWriteCheck([groupDir = m_dir](int start, const QVector<uint16_t> &values) {
        return checkWrite(groupDir, start, values);
    });
}

int ModbusCommands::checkWrite(const QString &dir, int start, const QVector<uint16_t> &values)
{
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
    return m_params ? m_params->paramGroupIndex : 0;
}

void ModbusCommands::SlotModbusDataChange(QList<int> chg_WriteData_index)
{
    LOG(INFO) << "ModbusCommands::SlotModbusDataChange";
    for (int address : chg_WriteData_index) {
        if (address == kClearCountersAddress) {
            LOG(INFO) << "clear count";
            emit sigClearCounters();
        } else if (address == kSwitchGroupAddress) {
            LOG(INFO) << "change paramgroup";
            uint16_t g = 0;
            if (!m_server->GetWriteRegister(kSwitchGroupAddress, g))
                continue;
            const int current = currentGroupIndex();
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
