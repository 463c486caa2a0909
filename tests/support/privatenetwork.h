#pragma once

// Whether this process runs in a network of its own (tests/support/
// private-network.sh): a test that joins multicast groups or sends to a group
// or a broadcast address asks first, so that run by hand in the machine's own
// network it fails instead of sending onto the real one.

#include <QString>
#include <QStringList>

#include <ifaddrs.h>
#include <net/if.h>

// Empty when every interface is a loopback; otherwise what to do instead.
inline QString privateNetworkProblem()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return QStringLiteral("cannot list the network interfaces");
    QStringList others;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        const QString name = QString::fromLocal8Bit(entry->ifa_name);
        if (!(entry->ifa_flags & IFF_LOOPBACK) && !others.contains(name))
            others << name;
    }
    freeifaddrs(list);
    if (others.isEmpty())
        return {};
    return QStringLiteral("this test sends multicast or broadcast and runs only in a network of its own, not beside "
                          "%1: run it through ctest or tests/support/private-network.sh")
        .arg(others.join(QLatin1String(", ")));
}
