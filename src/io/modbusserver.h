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
#include <functional>
#include <memory>

class InstallSettings;
struct _modbus_mapping_t;

// Where the server listens, who may write and how long connections may stay:
// "modbus/listenAddress", "modbus/port", "modbus/writePeers", "modbus/idleTimeoutSec",
// "modbus/maxConnectionsPerPeer" of install.ini.
struct ModbusServerConfig {
    QString listenAddress = QStringLiteral("any");  // "any" (IPv6 and IPv4), "localhost" or a literal
    int port = 502;                                 // 0 picks a free port (tests)
    QStringList writePeers = {QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
    int idleTimeoutSec = 60;         // a connection without a complete request this long is closed
    int maxConnectionsPerPeer = 8;   // a peer's newest connection pushes out its longest-idle one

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
//
// No peer can lock the others out: a connection that sends no complete request for the idle
// timeout is closed; a peer at its connection limit that opens one more loses its own
// longest-idle connection; and when the table is full a newcomer is always taken, the
// longest-idle connection of the peer holding the most connections making room for it (so a
// peer with few connections, such as the plant's client, is not pushed out by one that opened
// many). Every close is logged, one line each up to a limit per minute, then counted.
class ModbusServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kRegisters = 500;
    static constexpr int kUnitId = 1;
    static constexpr int kMaxConnections = 32;

    // Connections accepted and closed by the server since it started, and those open now.
    struct ConnectionStats {
        uint64_t accepted = 0;
        uint64_t closedIdle = 0;       // idle timeout
        uint64_t closedPeerLimit = 0;  // the peer opened one more than its limit
        uint64_t closedTableFull = 0;  // made room for a newcomer in a full table
        int open = 0;
    };

    // Checks a function-16 request on the worker thread before anything is stored: peer is the
    // client's address (an IPv4 peer seen through an IPv6 socket as a.b.c.d), values are those
    // for start, start + 1, ... Returns 0 to take it, or the Modbus exception code to answer
    // with (nothing is stored then, no sigWriteChange). It runs on the worker thread for every
    // such request, before anything reaches another thread.
    using WriteCheck = std::function<int(const QString &peer, int start, const QVector<uint16_t> &values)>;

    explicit ModbusServer(const ModbusServerConfig &config, QObject *parent = nullptr);
    ~ModbusServer() override;

    bool isListening() const { return m_listening.load(); }
    int serverPort() const { return m_boundPort.load(); }
    // The server's state for the screens, in language.
    QString statusText(int language) const;

    // Register tables (any thread; the server's lock is held for the copy).
    void SetReadRegister(int address, uint16_t value);
    void SetReadRegisters(int first, const QVector<uint16_t> &values);
    // Two registers, high word first.
    void SetReadRegister32(int address, uint32_t value);
    bool GetWriteRegister(int address, uint16_t &value) const;
    uint16_t readRegister(int address) const;  // what function 03 serves

    uint64_t refusedWrites() const { return m_refusedWrites.load(); }
    ConnectionStats connectionStats() const;

    // Installs the check of write requests (any thread; replaces an earlier one).
    void setWriteCheck(WriteCheck check);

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
    std::atomic<uint64_t> m_accepted{0};
    std::atomic<uint64_t> m_closedIdle{0};
    std::atomic<uint64_t> m_closedPeerLimit{0};
    std::atomic<uint64_t> m_closedTableFull{0};
    std::atomic<int> m_open{0};
    mutable QMutex m_checkLock;
    WriteCheck m_writeCheck;
};
