#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <cstdint>

struct SysParam;
class ModbusServer;

// The write commands of the Modbus write table, turned into signals on the GUI thread:
// address 0 (any value) clears the production counters, address 1 switches to the parameter
// group whose index is the written value. The cycle connects to the signals and does the work.
//
// Every write request is checked where it is taken, on the server's thread, before anything is
// stored or queued to the GUI thread:
// - a group index that names no group is refused with exception 03 (illegal data value);
// - a request that writes a command address (kCommandAddresses: every address that acts, now
//   and later) is taken at most once per kCommandIntervalMs from the same peer (client
//   address); the others are refused with exception 06 (server device busy) and counted. So a
//   client writing commands as fast as it can puts at most one event a second on the GUI
//   thread, whatever it sends.
// Refused commands are not recorded one by one: every kRefusalReportMs the count of those
// refused since the last report is handed out once (sigCommandsRefused), for one line of the
// operation record.
class ModbusCommands : public QObject {
    Q_OBJECT
public:
    static constexpr int kClearCountersAddress = 0;
    static constexpr int kSwitchGroupAddress = 1;
    // Every write address that makes the monitor act. A new command gets its address here and
    // its handling in SlotModbusDataChange; the once-a-second rule then covers it.
    static constexpr int kCommandAddresses[] = {kClearCountersAddress, kSwitchGroupAddress};
    // A peer's commands are taken at most once in this time.
    static constexpr int kCommandIntervalMs = 1000;
    // Refused commands are told as one count this often.
    static constexpr int kRefusalReportMs = 60000;
    // Peers last seen this long ago are forgotten once the table holds more than
    // kPeerTableTrim of them (the table stays small whatever the clients do).
    static constexpr int kPeerTableTrim = 64;

    // params: the record holding the current group index (nullptr reads group 0).
    // dir: the working directory holding "paraGroup".
    ModbusCommands(ModbusServer *server, const SysParam *params, const QString &dir,
                   QObject *parent = nullptr);
    ~ModbusCommands() override;

    // The check of a write request (values for start, start + 1, ...) against the groups under
    // dir: 0 when it may be taken, else the Modbus exception code. Logs a refusal.
    static int checkWrite(const QString &dir, int start, const QVector<uint16_t> &values);
    // True when a write of count registers from start includes a command address.
    static bool writesCommand(int start, int count);

    // The whole check of a request from peer at monotonic time nowMs (server thread; any
    // thread in tests): the group check, then the once-a-second rule. 0 = take it.
    int admit(const QString &peer, int start, const QVector<uint16_t> &values, qint64 nowMs);

    // Commands taken and commands refused as too frequent, since the start (any thread).
    uint64_t commandsTaken() const { return m_taken.load(); }
    uint64_t commandsRefused() const { return m_refused.load(); }
    // Command batches handled on this object's thread (the GUI thread; the cycle takes the signals on its own) and the
    // longest time one took there, the cycle's own work for it included (any thread).
    uint64_t batchesHandled() const { return m_handled.load(); }
    qint64 longestHandlingUs() const { return m_longestHandlingUs.load(); }
    // The same in processor time of that thread: the work itself, without the time the thread
    // waited while other programs ran on its core.
    qint64 longestHandlingCpuUs() const { return m_longestHandlingCpuUs.load(); }

public slots:
    // Connected queued to ModbusServer::sigWriteChange.
    void SlotModbusDataChange(QList<int> chg_WriteData_index);
    // The report timer: hands out the count of commands refused since the last report, if any.
    void TimerReportRefused();

signals:
    void sigClearCounters();
    void sigSwitchParamGroup(int index);
    // count commands were refused as too frequent since the last report.
    void sigCommandsRefused(int count);

private:
    int currentGroupIndex() const;
    void handleCommands(const QList<int> &chg_WriteData_index);

    ModbusServer *m_server;
    const SysParam *m_params;
    QString m_dir;
    QTimer m_reportTimer;

    QMutex m_gateLock;                   // the peer table (the server's thread in the program)
    QHash<QString, qint64> m_lastTaken;  // peer -> time its last command was taken
    std::atomic<uint64_t> m_taken{0};
    std::atomic<uint64_t> m_refused{0};
    std::atomic<int> m_refusedSinceReport{0};
    std::atomic<uint64_t> m_handled{0};
    std::atomic<qint64> m_longestHandlingUs{0};
    std::atomic<qint64> m_longestHandlingCpuUs{0};
};
