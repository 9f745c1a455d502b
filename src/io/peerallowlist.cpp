#include "peerallowlist.h"

#include <glog/logging.h>

namespace {
QHostAddress plain(const QHostAddress &a)
{
    bool isV4 = false;
    const quint32 v4 = a.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4);
    QHostAddress copy(a);
    copy.setScopeId(QString());
    return copy;
}
} // namespace

PeerAllowList::PeerAllowList(const QStringList &entries)
{
    for (const QString &raw : entries) {
        const QString e = raw.trimmed();
        if (e.isEmpty())
            continue;
        QPair<QHostAddress, int> subnet;
        if (e.contains(QLatin1Char('/'))) {
            subnet = QHostAddress::parseSubnet(e);
        } else {
            const QHostAddress a(e);
            // A bare address becomes a one-host subnet: prefix 32 for IPv4, 128 otherwise.
            if (!a.isNull())
                subnet = qMakePair(plain(a), a.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128);
        }
        if (subnet.first.isNull()) {
            LOG(WARNING) << "modbus/writePeers: entry '" << e.toStdString() << "' ignored";
            continue;
        }
        subnet.first = plain(subnet.first);
        m_subnets << subnet;
    }
}

bool PeerAllowList::allows(const QHostAddress &peer) const
{
    const QHostAddress p = plain(peer);
    if (p.isNull())
        return false;
    for (const auto &s : m_subnets)
        if (p.protocol() == s.first.protocol() && p.isInSubnet(s.first, s.second))
            return true;
    return false;
}
