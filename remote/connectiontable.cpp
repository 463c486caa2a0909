#include "remote/connectiontable.h"

#include "remote/connectionguard.h"

#include <tuple>

ConnectionTable::ConnectionTable(int maxConnections, int maxPerAddress)
    : maxConnections(maxConnections), maxPerAddress(maxPerAddress)
{
}

bool ConnectionTable::makeRoom(const QString &key)
{
    if (perKey.value(key) >= maxPerAddress && !closeOneUnpaired(key))
        return false;
    if (size() >= maxConnections && !closeOneUnpaired(QString()))
        return false;
    return true;
}

void ConnectionTable::add(ConnectionGuard *guard, const QString &key)
{
    keys.insert(guard, key);
    ++perKey[key];
}

void ConnectionTable::remove(ConnectionGuard *guard)
{
    const auto found = keys.find(guard);
    if (found == keys.end())
        return;
    if (--perKey[*found] <= 0)
        perKey.remove(*found);
    keys.erase(found);
}

void ConnectionTable::clear()
{
    keys.clear();
    perKey.clear();
}

bool ConnectionTable::closeOneUnpaired(const QString &onlyKey)
{
    ConnectionGuard *chosen = nullptr;
    auto rank = [](const ConnectionGuard *guard) { return std::make_tuple(guard->midRequest(), guard->quietSince()); };
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        if ((!onlyKey.isEmpty() && it.value() != onlyKey) || !it.key()->mayBeClosedForRoom())
            continue;
        if (!chosen || rank(it.key()) < rank(chosen))
            chosen = it.key();
    }
    if (!chosen)
        return false;
    remove(chosen);
    chosen->closeForRoom();
    return true;
}
