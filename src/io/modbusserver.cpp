/*
 * Runs a Modbus TCP server on one pool thread with its own non-blocking sockets and poll, using
 * libmodbus only to check requests and build replies. Connections are capped per host and in all,
 * idle ones are closed, and each connection's byte stream is cut into frames by their length
 * field. Reads of holding registers are answered from the read table; writes of multiple registers
 * go to a separate write table, only from peers allowed to write and after the installed write
 * check, and each stored write emits sigWriteChange with its addresses. Other threads fill the
 * read table and read the write table under the register lock; readyToClose wakes the loop through
 * a pipe to end it.
 */
#include "modbusserver.h"

#include "io/iotexts.h"
#include "platform/installsettings.h"

#include <QHash>
#include <QHostAddress>
#include <QMetaType>
#include <QMutexLocker>

#include <glog/logging.h>
#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <sstream>
#include <vector>

namespace {

// The length field counts the unit id and the PDU, so a whole frame is 6 bytes plus that length.
constexpr int kHeaderLength = 7;                     // MBAP: tid, pid, length, unit
constexpr int kMaxAdu = MODBUS_TCP_MAX_ADU_LENGTH;   // 260
constexpr uint8_t kReadHolding = 0x03;
constexpr uint8_t kWriteMultiple = 0x10;

uint16_t be16(const uint8_t *p)
{
    // Big-endian: bytes 0x01 0x02 give 258.
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

QHostAddress peerOf(const sockaddr_storage &ss)
{
    return QHostAddress(reinterpret_cast<const sockaddr *>(&ss));
}

int portOf(const sockaddr_storage &ss)
{
    // The port sits in a different place in the IPv6 and IPv4 structures.
    return ss.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6 *>(&ss)->sin6_port)
                                    : ntohs(reinterpret_cast<const sockaddr_in *>(&ss)->sin_port);
}

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The peer's address as one text per host: an IPv4 peer seen through an IPv6 socket
// (::ffff:a.b.c.d) counts as a.b.c.d.
QString hostKey(const QHostAddress &a)
{
    bool isV4 = false;
    const quint32 v4 = a.toIPv4Address(&isV4);
    // So a host reaching a dual-stack listener through both families shares one per-host limit and
    // one entry in the check's peer table.
    return isV4 ? QHostAddress(v4).toString() : a.toString();
}

struct Connection {
    int fd = -1;
    QHostAddress peer;
    QString host;              // hostKey(peer)
    int64_t lastActiveMs = 0;  // accepted, or the last complete request
    // Decided once at accept time from the write peers.
    bool mayWrite = false;
    bool refusalLogged = false;
    // Room for two frames; fill counts the bytes received but not yet handled.
    uint8_t buf[2 * kMaxAdu];
    int fill = 0;
};

// Lines about closed connections: one by one up to kLines per window, then counted and told
// in one line when the window ends, so a flood of connections cannot flood the log.
class CloseLog {
public:
    static constexpr int kLines = 20;
    static constexpr int64_t kWindowMs = 60000;

    void line(int64_t now, google::LogSeverity severity, const std::string &text)
    {
        // Rolling first makes the line count belong to the current window.
        roll(now);
        if (m_logged < kLines) {
            ++m_logged;
            // Building the message directly lets the severity be chosen at run time.
            google::LogMessage(__FILE__, __LINE__, severity).stream() << text;
        } else {
            ++m_untold;
        }
    }
    // Tells the count of untold lines once the window is over (or now, when force).
    void roll(int64_t now, bool force = false)
    {
        if (m_start < 0)
            m_start = now;
        // Example: with a window begun at 0, a line at 59999 stays in it; at 60000 the untold
        // count is told and a new window begins.
        if (!force && now - m_start < kWindowMs)
            return;
        if (m_untold > 0)
            LOG(WARNING) << "modbus: " << m_untold << " more connections closed in the last "
                         << (now - m_start) / 1000 << " s (not logged one by one)";
        m_start = now;
        m_logged = 0;
        m_untold = 0;
    }
    // Milliseconds until the window ends with lines still untold, or -1.
    int64_t dueIn(int64_t now) const { return m_untold > 0 ? std::max<int64_t>(0, m_start + kWindowMs - now) : -1; }

private:
    int64_t m_start = -1;
    int m_logged = 0;
    int m_untold = 0;
};

} // namespace

ModbusServerConfig ModbusServerConfig::fromInstallSettings(const InstallSettings &settings)
{
    ModbusServerConfig c;
    c.listenAddress = settings.modbusListenAddress();
    c.port = settings.modbusPort();
    c.writePeers = settings.modbusWritePeers();
    c.idleTimeoutSec = settings.modbusIdleTimeoutSec();
    c.maxConnectionsPerPeer = settings.modbusMaxConnectionsPerPeer();
    return c;
}

ModbusServer::ModbusServer(const ModbusServerConfig &config, QObject *parent)
    : QObject(parent), m_config(config), m_writePeers(config.writePeers)
{
    // Lets sigWriteChange carry its address list through queued connections.
    qRegisterMetaType<QList<int>>("QList<int>");
    // Separate mappings: clients write one and read the other, so a client's write never changes
    // what a read returns.
    m_readTable = modbus_mapping_new(0, 0, kRegisters, 0);
    m_writeTable = modbus_mapping_new(0, 0, kRegisters, 0);
    // A non-blocking write end keeps wake from blocking when the pipe is full; a full pipe already
    // wakes the loop.
    if (pipe2(m_wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        m_wakePipe[0] = m_wakePipe[1] = -1;
        LOG(ERROR) << "modbus: no wake pipe: " << std::strerror(errno);
    }
    // Direct, so the destructor's emit writes the wake byte at once on the destructor's thread.
    connect(this, &ModbusServer::readyToClose, this, [this]() { wake(); }, Qt::DirectConnection);

    m_pool = std::make_unique<QThreadPool>();
    // One thread that never expires: serve holds it for the object's lifetime.
    m_pool->setMaxThreadCount(1);
    m_pool->setExpiryTimeout(-1);
    // Without both tables and the pipe the loop never starts and the server never listens.
    if (m_readTable && m_writeTable && m_wakePipe[0] >= 0) {
        m_pool->start([this]() { serve(); });
        m_started.acquire();  // until the loop has tried to listen
    }
}

ModbusServer::~ModbusServer()
{
    emit readyToClose();
    // Waits at most 5 s for the loop to end.
    if (!m_pool->waitForDone(5000))
        LOG(INFO) << "socketThreadPool_->waitForDone error!";
    for (int fd : m_wakePipe)
        if (fd >= 0)
            ::close(fd);
    modbus_mapping_free(m_readTable);
    modbus_mapping_free(m_writeTable);
}

void ModbusServer::wake()
{
    if (m_wakePipe[1] >= 0) {
        // The byte's value does not matter: any byte makes the loop's first descriptor readable.
        const char c = 'q';
        (void)!::write(m_wakePipe[1], &c, 1);
    }
}

ModbusServer::ConnectionStats ModbusServer::connectionStats() const
{
    ConnectionStats st;
    // Each counter is read on its own, so the values may come from slightly different moments.
    st.accepted = m_accepted.load();
    st.closedIdle = m_closedIdle.load();
    st.closedPeerLimit = m_closedPeerLimit.load();
    st.closedTableFull = m_closedTableFull.load();
    st.open = m_open.load();
    return st;
}

void ModbusServer::setWriteCheck(WriteCheck check)
{
    // Taking the check lock waits for a check running in the loop to finish before the new one is
    // stored.
    QMutexLocker lock(&m_checkLock);
    m_writeCheck = std::move(check);
}

QString ModbusServer::statusText(int language) const
{
    if (isListening())
        return Text(IoTexts::ModbusListening, language).arg(m_config.listenAddress).arg(serverPort());
    return Text(IoTexts::ModbusNotListening, language).arg(m_config.port);
}

void ModbusServer::SetReadRegister(int address, uint16_t value)
{
    // Addresses outside the table are ignored.
    if (address < 0 || address >= kRegisters || !m_readTable)
        return;
    QMutexLocker lock(&m_registerLock);
    m_readTable->tab_registers[address] = value;
}

void ModbusServer::SetReadRegisters(int first, const QVector<uint16_t> &values)
{
    if (!m_readTable)
        return;
    QMutexLocker lock(&m_registerLock);
    for (int i = 0; i < values.size(); ++i) {
        // Entries before address 0 are skipped and the loop stops at the table's end: first =
        // kRegisters - 1 with two values stores only the first.
        const int a = first + i;
        if (a >= kRegisters)
            break;
        if (a >= 0)
            m_readTable->tab_registers[a] = values[i];
    }
}

void ModbusServer::SetReadRegister32(int address, uint32_t value)
{
    // High word first: 0x00010002 stores 1 at address and 2 at address + 1.
    SetReadRegisters(address, {static_cast<uint16_t>(value >> 16), static_cast<uint16_t>(value & 0xFFFF)});
}

bool ModbusServer::GetWriteRegister(int address, uint16_t &value) const
{
    // On false the value is left unchanged.
    if (address < 0 || address >= kRegisters || !m_writeTable)
        return false;
    QMutexLocker lock(&m_registerLock);
    value = m_writeTable->tab_registers[address];
    return true;
}

uint16_t ModbusServer::readRegister(int address) const
{
    if (address < 0 || address >= kRegisters || !m_readTable)
        return 0;
    QMutexLocker lock(&m_registerLock);
    return m_readTable->tab_registers[address];
}

int ModbusServer::openListener()
{
    // Normalised only to compare with "any" and "localhost"; a real address is parsed from the
    // setting as written.
    const QString text = m_config.listenAddress.trimmed().toLower();
    const uint16_t port = static_cast<uint16_t>(m_config.port);
    auto tryBind = [&](const sockaddr *sa, socklen_t len, bool dualStack) -> int {
        const int fd = ::socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (sa->sa_family == AF_INET6) {
            // A dual-stack IPv6 socket also accepts IPv4 peers, which then appear as mapped IPv6
            // addresses.
            const int v6only = dualStack ? 0 : 1;
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
        }
        if (::bind(fd, sa, len) != 0 || ::listen(fd, 16) != 0) {
            LOG(WARNING) << "modbus: cannot listen on " << m_config.listenAddress.toStdString()
                         << " port " << m_config.port << ": " << std::strerror(errno);
            ::close(fd);
            return -1;
        }
        return fd;
    };

    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);

    // Empty or "any" listens on every address, IPv6 dual-stack first and IPv4 alone where that
    // fails.
    if (text.isEmpty() || text == QLatin1String("any")) {
        v6.sin6_addr = in6addr_any;
        int fd = tryBind(reinterpret_cast<sockaddr *>(&v6), sizeof v6, true);
        if (fd < 0) {
            v4.sin_addr.s_addr = htonl(INADDR_ANY);
            fd = tryBind(reinterpret_cast<sockaddr *>(&v4), sizeof v4, false);
        }
        return fd;
    }
    // "localhost" means the IPv4 loopback address.
    QHostAddress addr = text == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost)
                                                            : QHostAddress(m_config.listenAddress.trimmed());
    if (addr.protocol() == QAbstractSocket::IPv4Protocol) {
        v4.sin_addr.s_addr = htonl(addr.toIPv4Address());
        return tryBind(reinterpret_cast<sockaddr *>(&v4), sizeof v4, false);
    }
    if (addr.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR a = addr.toIPv6Address();
        std::memcpy(&v6.sin6_addr, a.c, 16);
        return tryBind(reinterpret_cast<sockaddr *>(&v6), sizeof v6, false);
    }
    // Anything that does not parse as an address, such as a host name, is not resolved.
    LOG(WARNING) << "modbus/listenAddress '" << m_config.listenAddress.toStdString()
                 << "' is not an address";
    return -1;
}

void ModbusServer::serve()
{
    const int listenFd = openListener();
    if (listenFd >= 0) {
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        // With port 0 the system picks the port; getsockname tells which one, and statusText shows
        // it.
        if (::getsockname(listenFd, reinterpret_cast<sockaddr *>(&ss), &len) == 0)
            m_boundPort.store(portOf(ss));
        m_listening.store(true);
        LOG(INFO) << "modbus: listening on " << m_config.listenAddress.toStdString() << " port "
                  << m_boundPort.load();
    }
    // Released on both paths, so the constructor's wait ends whether or not listening succeeded.
    m_started.release();
    if (listenFd < 0)
        return;  // the program runs without Modbus

    // libmodbus context used for checking requests and building replies only; the sockets
    // are ours.
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", m_config.port > 0 ? m_config.port : 502);
    if (!ctx) {
        LOG(ERROR) << "modbus: no context";
        ::close(listenFd);
        m_listening.store(false);
        return;
    }

    std::vector<std::unique_ptr<Connection>> conns;
    std::vector<pollfd> fds;
    uint8_t request[kMaxAdu];
    CloseLog closeLog;
    // At least 1 s and 1 connection per peer, whatever the settings give.
    const int64_t idleMs = int64_t(std::max(1, m_config.idleTimeoutSec)) * 1000;
    const int perPeer = std::max(1, m_config.maxConnectionsPerPeer);
    int64_t acceptPausedUntil = 0;  // no descriptors left: the listener rests a moment

    auto closeConn = [&](size_t i, google::LogSeverity severity, const std::string &why) {
        const Connection &c = *conns[i];
        std::ostringstream line;
        line << "modbus: connection of " << c.host.toStdString() << " closed (" << why << ")";
        closeLog.line(nowMs(), severity, line.str());
        ::close(c.fd);
        // Erasing shifts later entries down, so callers walk backward or stop using indices taken
        // before the call.
        conns.erase(conns.begin() + static_cast<long>(i));
        m_open.store(int(conns.size()));
    };
    auto idleSeconds = [&](const Connection &c, int64_t now) { return (now - c.lastActiveMs) / 1000; };
    // The longest-idle connection among those of host, or of all when host is empty.
    auto longestIdle = [&](const QString &host) -> size_t {
        // Returns conns.size() when no connection matches.
        size_t best = conns.size();
        for (size_t i = 0; i < conns.size(); ++i)
            if ((host.isEmpty() || conns[i]->host == host)
                && (best == conns.size() || conns[i]->lastActiveMs < conns[best]->lastActiveMs))
                best = i;
        return best;
    };
    // The host holding the most connections; among equals the one whose longest-idle
    // connection is the oldest.
    auto busiestHost = [&]() -> QString {
        QHash<QString, int> count;
        for (const auto &c : conns)
            ++count[c->host];
        int most = 0;
        for (int n : count)
            most = std::max(most, n);
        size_t best = conns.size();
        for (size_t i = 0; i < conns.size(); ++i)
            if (count.value(conns[i]->host) == most
                && (best == conns.size() || conns[i]->lastActiveMs < conns[best]->lastActiveMs))
                best = i;
        return best < conns.size() ? conns[best]->host : QString();
    };

    // Handles one complete ADU; false when the connection must be closed.
    auto handle = [&](Connection &c, const uint8_t *adu, int n) -> bool {
        // Bytes 2 and 3 are the protocol id, which is 0 for Modbus.
        if (be16(adu + 2) != 0)
            return true;  // not Modbus: no answer
        if (adu[6] != kUnitId) {
            VLOG(1) << "modbus: unit " << int(adu[6]) << " ignored";
            return true;
        }
        // Zeroed first, so bytes of a longer earlier frame never follow this one.
        std::memset(request, 0, sizeof request);
        std::memcpy(request, adu, static_cast<size_t>(n));
        // Points the reply at this connection's socket.
        modbus_set_socket(ctx, c.fd);
        // Example: a read request has length field 6, so n is 12 and the PDU 5 bytes: function,
        // start and quantity.
        const int pduLength = n - kHeaderLength;  // function code and data
        const uint8_t function = adu[7];
        int rc;
        if (function == kReadHolding) {
            if (pduLength != 5)
                rc = modbus_reply_exception(ctx, request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
            else {
                QMutexLocker lock(&m_registerLock);
                rc = modbus_reply(ctx, request, n, m_readTable);
            }
        } else if (function == kWriteMultiple) {
            if (!c.mayWrite) {
                m_refusedWrites.fetch_add(1);
                if (!c.refusalLogged)  // once per connection, so a busy peer cannot flood the log
                    LOG(WARNING) << "modbus: write from " << c.peer.toString().toStdString()
                                 << " refused (not in modbus/writePeers)";
                c.refusalLogged = true;
                rc = modbus_reply_exception(ctx, request, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
            } else if (pduLength < 6 || pduLength != 6 + adu[12]) {
                // Cut short or padded: nothing is stored.
                rc = modbus_reply_exception(ctx, request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
            } else {
                const int start = be16(adu + 8);
                const int quantity = be16(adu + 10);
                // When these do not hold, no check runs and no signal is emitted; libmodbus's
                // reply decides the answer.
                const bool applies = quantity >= 1 && quantity <= MODBUS_MAX_WRITE_REGISTERS
                                     && adu[12] == 2 * quantity && start + quantity <= kRegisters;
                int refusal = 0;
                if (applies) {
                    // Held while the check runs: once setWriteCheck() returns, the old check
                    // is not running and will not run again.
                    QMutexLocker lock(&m_checkLock);
                    const WriteCheck &check = m_writeCheck;
                    if (check) {
                        QVector<uint16_t> values(quantity);
                        for (int i = 0; i < quantity; ++i)
                            values[i] = be16(adu + 13 + 2 * i);
                        // The host key, not the peer with its port, identifies the peer for the
                        // check's rate rule.
                        refusal = check(c.host, start, values);
                    }
                }
                if (refusal != 0) {
                    rc = modbus_reply_exception(ctx, request, static_cast<unsigned>(refusal));
                } else {
                    {
                        QMutexLocker lock(&m_registerLock);
                        // Stores the values in the write table and sends the echo.
                        rc = modbus_reply(ctx, request, n, m_writeTable);
                    }
                    // Emitted on this thread after the values are stored, so a directly connected
                    // receiver reads the new values.
                    if (applies) {
                        QList<int> written;
                        written.reserve(quantity);
                        for (int a = start; a < start + quantity; ++a)
                            written << a;
                        emit sigWriteChange(written);
                    }
                }
            }
        } else {
            rc = modbus_reply_exception(ctx, request, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
        }
        // A failed send closes the connection.
        return rc >= 0;
    };

    // Takes one new connection, making room for it first.
    auto admit = [&](int fd, const sockaddr_storage &ss) {
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->peer = peerOf(ss);
        c->host = hostKey(c->peer);
        c->mayWrite = m_writePeers.allows(c->peer);
        const int64_t now = nowMs();
        c->lastActiveMs = now;
        int ofHost = 0;
        for (const auto &o : conns)
            ofHost += o->host == c->host ? 1 : 0;
        // The newcomer is always taken; the host's longest-idle connection makes room.
        if (ofHost >= perPeer) {
            const size_t v = longestIdle(c->host);
            m_closedPeerLimit.fetch_add(1);
            closeConn(v, google::GLOG_WARNING,
                      "peer limit of " + std::to_string(perPeer) + " connections reached, its newest taken; idle "
                          + std::to_string(idleSeconds(*conns[v], now)) + " s");
        } else if (conns.size() >= static_cast<size_t>(kMaxConnections)) {
            // The busiest host gives way first, so a single connection of a quiet host is not
            // closed for a host holding many.
            const size_t v = longestIdle(busiestHost());
            m_closedTableFull.fetch_add(1);
            closeConn(v, google::GLOG_WARNING,
                      "table of " + std::to_string(kMaxConnections) + " full, room made for " + c->host.toStdString()
                          + "; idle " + std::to_string(idleSeconds(*conns[v], now)) + " s");
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
        VLOG(1) << "connect ip: " << c->peer.toString().toStdString() << ", port:" << portOf(ss);
        conns.push_back(std::move(c));
        m_accepted.fetch_add(1);
        m_open.store(int(conns.size()));
    };

    for (;;) {
        // Idle connections go; the wait ends when the next one would become idle.
        int64_t now = nowMs();
        // Walked backward so closing entry i leaves the entries still to be checked in place.
        for (size_t i = conns.size(); i-- > 0;) {
            if (now - conns[i]->lastActiveMs >= idleMs) {
                m_closedIdle.fetch_add(1);
                closeConn(i, google::GLOG_INFO, "no request for " + std::to_string(idleSeconds(*conns[i], now)) + " s");
            }
        }
        closeLog.roll(now);
        int64_t wait = -1;
        for (const auto &c : conns)
            wait = wait < 0 ? c->lastActiveMs + idleMs - now : std::min(wait, c->lastActiveMs + idleMs - now);
        const int64_t logDue = closeLog.dueIn(now);
        if (logDue >= 0)
            wait = wait < 0 ? logDue : std::min(wait, logDue);
        // After an accept failure the listener is left out of the poll until the pause ends.
        const bool listening = now >= acceptPausedUntil;
        if (!listening)
            wait = wait < 0 ? acceptPausedUntil - now : std::min(wait, acceptPausedUntil - now);

        fds.clear();
        fds.push_back({m_wakePipe[0], POLLIN, 0});
        fds.push_back({listening ? listenFd : -1, POLLIN, 0});  // a negative fd is not polled
        for (const auto &c : conns)
            fds.push_back({c->fd, POLLIN, 0});
        // One extra millisecond makes the connection already idle when the loop checks again,
        // instead of waking just before and polling again.
        if (::poll(fds.data(), fds.size(), wait < 0 ? -1 : int(std::min<int64_t>(wait + 1, INT_MAX))) < 0) {
            if (errno == EINTR)
                continue;
            LOG(ERROR) << "modbus: poll: " << std::strerror(errno);
            break;
        }
        // The wake byte is not read: the loop ends and the pipe is closed later.
        if (fds[0].revents)
            break;  // readyToClose
        now = nowMs();

        // Existing connections first (indices of fds are conns + 2, before any accept).
        for (size_t k = fds.size(); k-- > 2;) {
            if (!fds[k].revents)
                continue;
            const size_t i = k - 2;
            Connection &c = *conns[i];
            // Reads only into the free space of the buffer, never more than it holds.
            const ssize_t got = ::recv(c.fd, c.buf + c.fill, sizeof c.buf - static_cast<size_t>(c.fill), 0);
            if (got == 0) {
                closeConn(i, google::GLOG_INFO, "closed by peer");
                continue;
            }
            if (got < 0) {
                // Nothing to read now; the connection stays.
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    closeConn(i, google::GLOG_INFO, std::strerror(errno));
                continue;
            }
            c.fill += static_cast<int>(got);
            bool keep = true;
            while (keep && c.fill >= kHeaderLength) {
                const int length = be16(c.buf + 4);  // unit id + PDU
                // At least unit id and function code, at most a 260-byte frame; a wrong length
                // leaves no way to find the next frame, so the connection is closed.
                if (length < 2 || length > kMaxAdu - 6) {
                    keep = false;  // no way to find the next frame in this stream
                    break;
                }
                // Length 6 gives a 12-byte frame.
                const int total = 6 + length;
                if (c.fill < total)
                    break;
                // Only complete frames count as activity, so a peer sending bytes without
                // finishing a frame still goes idle.
                c.lastActiveMs = now;
                keep = handle(c, c.buf, total);
                c.fill -= total;
                // Keeps the start of the next frame at the front of the buffer.
                std::memmove(c.buf, c.buf + total, static_cast<size_t>(c.fill));
            }
            if (!keep)
                closeConn(i, google::GLOG_INFO, "bad frame or send failure");
        }

        // Every waiting newcomer is taken (a bounded batch, so requests are not starved).
        if (listening && (fds[1].revents & POLLIN)) {
            // At most 64 accepts per pass, so requests on open connections are served between
            // batches.
            for (int batch = 0; batch < 64; ++batch) {
                sockaddr_storage ss{};
                socklen_t len = sizeof ss;
                const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr *>(&ss), &len,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd >= 0) {
                    admit(fd, ss);
                    continue;
                }
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    LOG(WARNING) << "modbus: cannot accept: " << std::strerror(errno);
                    // Out of descriptors or memory: the listener rests 200 ms so poll does not
                    // spin on a listener that stays readable.
                    acceptPausedUntil = nowMs() + 200;
                }
                break;  // EAGAIN: none left; other errors concern that newcomer only
            }
        }
    }

    // Forced, so a count of untold closes is reported before the loop ends.
    closeLog.roll(nowMs(), true);
    for (const auto &c : conns)
        ::close(c->fd);
    m_open.store(0);
    ::close(listenFd);
    modbus_free(ctx);
    m_listening.store(false);
}
