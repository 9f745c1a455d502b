#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include <cstdint>

struct SysParam;
class ModbusServer;

// The two write commands of the Modbus write table, turned into signals on the GUI thread:
// address 0 (any value) clears the production counters, address 1 switches to the parameter
// group whose index is the written value. The cycle connects to the signals and does the work.
//
// A group index that names no group is refused where the request is taken, on the server's
// thread: the client gets exception 03 (illegal data value) and nothing is stored or switched.
class ModbusCommands : public QObject {
    Q_OBJECT
public:
    static constexpr int kClearCountersAddress = 0;
    static constexpr int kSwitchGroupAddress = 1;

    // params: the record holding the current group index (nullptr reads group 0).
    // dir: the working directory holding "paraGroup".
    ModbusCommands(ModbusServer *server, const SysParam *params, const QString &dir,
                   QObject *parent = nullptr);

    // The check of a write request (values for start, start + 1, ...) against the groups under
    // dir: 0 when it may be taken, else the Modbus exception code. Logs a refusal.
    static int checkWrite(const QString &dir, int start, const QVector<uint16_t> &values);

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
    QString m_dir;
};
