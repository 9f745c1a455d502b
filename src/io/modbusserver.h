#pragma once

#include "io/peerallowlist.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <memory>

class InstallSettings;
struct _modbus_mapping_t;

// Where the server listens and who may write: "modbus/listenAddress", "modbus/port",
// "modbus/writePeers" of install.ini.
struct ModbusServerConfig {
    QString listenAddress = QStringLiteral("any");  // "any" (IPv6 and IPv4), "localhost" or a literal
    int port = 502;                                 // 0 picks a free port (tests)
    QStringList writePeers = {QStringLiteral("127.0.0.1"), QStringLiteral("::1")};

    static ModbusServerConfig fromInstallSettings(const InstallSettings &settings);
};

// Modbus TCP server of the monitor's state for the plant: holding registers 0..499 for unit 1,
// function 03 served from the read table, function 16 applied to the separate write table.
// The protocol work (request checks, exceptions, replies) is libmodbus'; the worker thread
// runs its many-clients loop with one receive buffer per connection, so several requests in one
// segment and several clients at once are all answered.
//
// Writes are accepted only from the peers of the allow-list; others get exception 01 and a log
// line. Reads are open to everyone.
class ModbusServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kRegisters = 500;
    static constexpr int kUnitId = 1;
    static constexpr int kMaxConnections = 32;

    explicit ModbusServer(const ModbusServerConfig &config, QObject *parent = nullptr);
    // The working set-up from install.ini in the working directory of the parameter store.
    explicit ModbusServer(QObject *parent = nullptr);
    ~ModbusServer() override;

    bool isListening() const { return m_listening.load(); }
    int serverPort() const { return m_boundPort.load(); }
    QString statusText() const;

    // Register tables (any thread; the server's lock is held for the copy).
    void SetReadRegister(int address, uint16_t value);
    void SetReadRegisters(int first, const QVector<uint16_t> &values);
    // Two registers, high word first.
    void SetReadRegister32(int address, uint32_t value);
    bool GetWriteRegister(int address, uint16_t &value) const;
    uint16_t readRegister(int address) const;  // what function 03 serves

    uint64_t refusedWrites() const { return m_refusedWrites.load(); }

signals:
    // From the worker thread after a function-16 request was applied: the written addresses in
    // ascending order. Connect it queued to the GUI thread.
    void sigWriteChange(QList<int> chg_WriteData_index);
    // Ends the server loop.
    void readyToClose();

private:
    void serve();
    int openListener();
    void wake();

    const ModbusServerConfig m_config;
    const PeerAllowList m_writePeers;
    mutable QMutex m_registerLock;
    _modbus_mapping_t *m_readTable = nullptr;
    _modbus_mapping_t *m_writeTable = nullptr;

    std::unique_ptr<QThreadPool> m_pool;
    QSemaphore m_started;
    int m_wakePipe[2] = {-1, -1};
    std::atomic<bool> m_listening{false};
    std::atomic<int> m_boundPort{0};
    std::atomic<uint64_t> m_refusedWrites{0};
};
