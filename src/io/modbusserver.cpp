#include "modbusserver.h"

#include "io/iotexts.h"
#include "params/parammanager.h"
#include "platform/installsettings.h"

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

#include <vector>

namespace {

constexpr int kHeaderLength = 7;                     // MBAP: tid, pid, length, unit
constexpr int kMaxAdu = MODBUS_TCP_MAX_ADU_LENGTH;   // 260
constexpr uint8_t kReadHolding = 0x03;
constexpr uint8_t kWriteMultiple = 0x10;

uint16_t be16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

QHostAddress peerOf(const sockaddr_storage &ss)
{
    return QHostAddress(reinterpret_cast<const sockaddr *>(&ss));
}

int portOf(const sockaddr_storage &ss)
{
    return ss.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6 *>(&ss)->sin6_port)
                                    : ntohs(reinterpret_cast<const sockaddr_in *>(&ss)->sin_port);
}

struct Connection {
    int fd = -1;
    QHostAddress peer;
    bool mayWrite = false;
    bool refusalLogged = false;
    uint8_t buf[2 * kMaxAdu];
    int fill = 0;
};

} // namespace

ModbusServerConfig ModbusServerConfig::fromInstallSettings(const InstallSettings &settings)
{
    ModbusServerConfig c;
    c.listenAddress = settings.modbusListenAddress();
    c.port = settings.modbusPort();
    c.writePeers = settings.modbusWritePeers();
    return c;
}

ModbusServer::ModbusServer(QObject *parent)
    : ModbusServer(ModbusServerConfig::fromInstallSettings(InstallSettings(ParameterManager::instance()->dir())),
                   parent)
{
}

ModbusServer::ModbusServer(const ModbusServerConfig &config, QObject *parent)
    : QObject(parent), m_config(config), m_writePeers(config.writePeers)
{
    qRegisterMetaType<QList<int>>("QList<int>");
    m_readTable = modbus_mapping_new(0, 0, kRegisters, 0);
    m_writeTable = modbus_mapping_new(0, 0, kRegisters, 0);
    if (pipe2(m_wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        m_wakePipe[0] = m_wakePipe[1] = -1;
        LOG(ERROR) << "modbus: no wake pipe: " << std::strerror(errno);
    }
    connect(this, &ModbusServer::readyToClose, this, [this]() { wake(); }, Qt::DirectConnection);

    m_pool = std::make_unique<QThreadPool>();
    m_pool->setMaxThreadCount(1);
    m_pool->setExpiryTimeout(-1);
    if (m_readTable && m_writeTable && m_wakePipe[0] >= 0) {
        m_pool->start([this]() { serve(); });
        m_started.acquire();  // until the loop has tried to listen
    }
}

ModbusServer::~ModbusServer()
{
    emit readyToClose();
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
        const char c = 'q';
        (void)!::write(m_wakePipe[1], &c, 1);
    }
}

QString ModbusServer::statusText() const
{
    if (isListening())
        return Text(IoTexts::ModbusListening).arg(m_config.listenAddress).arg(serverPort());
    return Text(IoTexts::ModbusNotListening).arg(m_config.port);
}

void ModbusServer::SetReadRegister(int address, uint16_t value)
{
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
        const int a = first + i;
        if (a >= kRegisters)
            break;
        if (a >= 0)
            m_readTable->tab_registers[a] = values[i];
    }
}

void ModbusServer::SetReadRegister32(int address, uint32_t value)
{
    SetReadRegisters(address, {static_cast<uint16_t>(value >> 16), static_cast<uint16_t>(value & 0xFFFF)});
}

bool ModbusServer::GetWriteRegister(int address, uint16_t &value) const
{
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
    const QString text = m_config.listenAddress.trimmed().toLower();
    const uint16_t port = static_cast<uint16_t>(m_config.port);
    auto tryBind = [&](const sockaddr *sa, socklen_t len, bool dualStack) -> int {
        const int fd = ::socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (sa->sa_family == AF_INET6) {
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

    if (text.isEmpty() || text == QLatin1String("any")) {
        v6.sin6_addr = in6addr_any;
        int fd = tryBind(reinterpret_cast<sockaddr *>(&v6), sizeof v6, true);
        if (fd < 0) {
            v4.sin_addr.s_addr = htonl(INADDR_ANY);
            fd = tryBind(reinterpret_cast<sockaddr *>(&v4), sizeof v4, false);
        }
        return fd;
    }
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
        if (::getsockname(listenFd, reinterpret_cast<sockaddr *>(&ss), &len) == 0)
            m_boundPort.store(portOf(ss));
        m_listening.store(true);
        LOG(INFO) << "modbus: listening on " << m_config.listenAddress.toStdString() << " port "
                  << m_boundPort.load();
    }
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

    auto drop = [&](size_t i, const char *why) {
        LOG(INFO) << "modbus: connection of " << conns[i]->peer.toString().toStdString()
                  << " closed (" << why << ")";
        ::close(conns[i]->fd);
        conns.erase(conns.begin() + static_cast<long>(i));
    };

    // Handles one complete ADU; false when the connection must be closed.
    auto handle = [&](Connection &c, const uint8_t *adu, int n) -> bool {
        if (be16(adu + 2) != 0)
            return true;  // not Modbus: no answer
        if (adu[6] != kUnitId) {
            VLOG(1) << "modbus: unit " << int(adu[6]) << " ignored";
            return true;
        }
        std::memset(request, 0, sizeof request);
        std::memcpy(request, adu, static_cast<size_t>(n));
        modbus_set_socket(ctx, c.fd);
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
                const bool applies = quantity >= 1 && quantity <= MODBUS_MAX_WRITE_REGISTERS
                                     && adu[12] == 2 * quantity && start + quantity <= kRegisters;
                {
                    QMutexLocker lock(&m_registerLock);
                    rc = modbus_reply(ctx, request, n, m_writeTable);
                }
                if (applies) {
                    QList<int> written;
                    written.reserve(quantity);
                    for (int a = start; a < start + quantity; ++a)
                        written << a;
                    emit sigWriteChange(written);
                }
            }
        } else {
            rc = modbus_reply_exception(ctx, request, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
        }
        return rc >= 0;
    };

    for (;;) {
        fds.clear();
        fds.push_back({m_wakePipe[0], POLLIN, 0});
        fds.push_back({listenFd, POLLIN, 0});
        for (const auto &c : conns)
            fds.push_back({c->fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            LOG(ERROR) << "modbus: poll: " << std::strerror(errno);
            break;
        }
        if (fds[0].revents)
            break;  // readyToClose

        // Existing connections first (indices of fds are conns + 2, before any accept).
        for (size_t k = fds.size(); k-- > 2;) {
            if (!fds[k].revents)
                continue;
            const size_t i = k - 2;
            Connection &c = *conns[i];
            const ssize_t got = ::recv(c.fd, c.buf + c.fill, sizeof c.buf - static_cast<size_t>(c.fill), 0);
            if (got == 0) {
                drop(i, "closed by peer");
                continue;
            }
            if (got < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    drop(i, std::strerror(errno));
                continue;
            }
            c.fill += static_cast<int>(got);
            bool keep = true;
            while (keep && c.fill >= kHeaderLength) {
                const int length = be16(c.buf + 4);  // unit id + PDU
                if (length < 2 || length > kMaxAdu - 6) {
                    keep = false;  // no way to find the next frame in this stream
                    break;
                }
                const int total = 6 + length;
                if (c.fill < total)
                    break;
                keep = handle(c, c.buf, total);
                c.fill -= total;
                std::memmove(c.buf, c.buf + total, static_cast<size_t>(c.fill));
            }
            if (!keep)
                drop(i, "bad frame or send failure");
        }

        if (fds[1].revents & POLLIN) {
            sockaddr_storage ss{};
            socklen_t len = sizeof ss;
            const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr *>(&ss), &len,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                if (conns.size() >= static_cast<size_t>(kMaxConnections)) {
                    LOG(WARNING) << "modbus: too many connections, refusing "
                                 << peerOf(ss).toString().toStdString();
                    ::close(fd);
                } else {
                    const int one = 1;
                    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
                    auto c = std::make_unique<Connection>();
                    c->fd = fd;
                    c->peer = peerOf(ss);
                    c->mayWrite = m_writePeers.allows(c->peer);
                    VLOG(1) << "connect ip: " << c->peer.toString().toStdString()
                            << ", port:" << portOf(ss);
                    conns.push_back(std::move(c));
                }
            }
        }
    }

    for (const auto &c : conns)
        ::close(c->fd);
    ::close(listenFd);
    modbus_free(ctx);
    m_listening.store(false);
}
