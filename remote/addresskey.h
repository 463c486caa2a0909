#pragma once

#include <QString>

class QHostAddress;

// An address as the server names it: an IPv4 address mapped into IPv6 reads
// as the IPv4 address.
QString addressKey(const QHostAddress &address);

// An address as the limits count it. One host on an IPv6 LAN has a whole /64
// of addresses to pick from, so an IPv6 address counts as its /64
// ("2001:db8:1:2::/64"); anything else counts as itself.
QString limitKey(const QString &address);
