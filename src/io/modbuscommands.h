#pragma once

#include <QList>
#include <QObject>

struct SysParam;
class ModbusServer;

// The two write commands of the Modbus write table, turned into signals on the GUI thread:
// address 0 (any value) clears the production counters, address 1 switches to the parameter
// group whose index is the written value. The cycle connects to the signals and does the work.
class ModbusCommands : public QObject {
    Q_OBJECT
public:
    static constexpr int kClearCountersAddress = 0;
    static constexpr int kSwitchGroupAddress = 1;

    // params: the record holding the current group index; nullptr reads activeParams.
    explicit ModbusCommands(ModbusServer *server, const SysParam *params = nullptr,
                            QObject *parent = nullptr);

public slots:
    // Connected queued to ModbusServer::sigWriteChange.
    void SlotModbusDataChange(QList<int> chg_WriteData_index);

signals:
    void sigClearCounters();
    void sigSwitchParamGroup(int index);

private:
    int currentGroupIndex() const;

    ModbusServer *m_server;
    const SysParam *m_params;
};
