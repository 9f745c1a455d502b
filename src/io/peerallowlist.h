#pragma once

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QStringList>

// Which peers may send write commands to the Modbus server: a list of addresses or subnets
// ("127.0.0.1", "::1", "192.168.10.0/24"). IPv4 peers seen through an IPv6 socket
// (::ffff:a.b.c.d) match their IPv4 entries. Entries that do not parse are logged and ignored.
class PeerAllowList {
public:
    PeerAllowList() = default;
    explicit PeerAllowList(const QStringList &entries);

    bool allows(const QHostAddress &peer) const;
    int size() const { return m_subnets.size(); }

private:
    QList<QPair<QHostAddress, int>> m_subnets;
};
