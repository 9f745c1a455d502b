#include "modbuscommands.h"

#include "io/modbusserver.h"
#include "params/parammanager.h"
#include "params/sysparam.h"

#include <glog/logging.h>

ModbusCommands::ModbusCommands(ModbusServer *server, const SysParam *params, QObject *parent)
    : QObject(parent), m_server(server), m_params(params)
{
    connect(server, &ModbusServer::sigWriteChange, this, &ModbusCommands::SlotModbusDataChange,
            Qt::QueuedConnection);
}

int ModbusCommands::currentGroupIndex() const
{
    if (m_params)
        return m_params->paramGroupIndex;
    const SysParam *active = ParameterManager::instance()->activeParams;
    return active ? active->paramGroupIndex : 0;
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
            LOG(INFO) << "paramgroup change requested, index is " << g;
            emit sigSwitchParamGroup(int(g));
        }
    }
}
