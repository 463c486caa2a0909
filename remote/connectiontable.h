#pragma once

#include <QHash>
#include <QString>

class ConnectionGuard;

// The HTTP connections open now, from every listening address together, and
// how many from each address (as limitKey() counts them). A full table takes
// a newcomer by closing an unpaired connection that waits, rather than
// turning the newcomer away: otherwise a few addresses that open connections
// and send nothing lock every phone out until the connections time out.
class ConnectionTable
{
public:
    ConnectionTable(int maxConnections, int maxPerAddress);

    // Room for one more connection from key. When the table, or key's share
    // of it, is full, the unpaired connection there quiet longest is closed
    // (one between requests before one still sending its request); false
    // when every connection there is a paired device's.
    bool makeRoom(const QString &key);
    void add(ConnectionGuard *guard, const QString &key);
    void remove(ConnectionGuard *guard);
    void clear();
    int size() const { return int(keys.size()); }

private:
    bool closeOneUnpaired(const QString &onlyKey);

    const int maxConnections;
    const int maxPerAddress;
    QHash<ConnectionGuard *, QString> keys;
    QHash<QString, int> perKey;
};
