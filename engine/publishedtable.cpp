#include "engine/publishedtable.h"

#include <algorithm>

PublishedEffectTable publishedEffects;

PublishedEffectTable::PublishedEffectTable(const EffectTable *initial) : current(initial)
{
}

PublishedEffectTable::~PublishedEffectTable() = default;

void PublishedEffectTable::publish(std::unique_ptr<const EffectTable> table)
{
    if (!table)
        return;
    const EffectTable *next = table.get();
    owned.push_back(std::move(table));
    current.store(next, std::memory_order_seq_cst);
    freeUnheld();
}

const EffectTable *PublishedEffectTable::hold()
{
    const EffectTable *table = current.load(std::memory_order_acquire);
    for (;;) {
        held.store(table, std::memory_order_seq_cst);
        // Still current after the announcement: the window cannot have freed
        // it, because it looks at the announcement only after a swap, and this
        // look comes after the announcement.
        const EffectTable *now = current.load(std::memory_order_seq_cst);
        if (now == table)
            return table;
        table = now;
    }
}

void PublishedEffectTable::letGo()
{
    held.store(nullptr, std::memory_order_seq_cst);
}

std::size_t PublishedEffectTable::keptTables() const
{
    // `owned` holds the current table as well, unless it is the initial one.
    const EffectTable *now = current.load(std::memory_order_relaxed);
    return std::size_t(std::count_if(owned.begin(), owned.end(),
                                     [now](const auto &table) { return table.get() != now; }));
}

void PublishedEffectTable::freeUnheld()
{
    const EffectTable *now = current.load(std::memory_order_relaxed);  // only this thread stores it
    const EffectTable *engineHolds = held.load(std::memory_order_seq_cst);
    owned.erase(std::remove_if(owned.begin(), owned.end(),
                               [&](const auto &table) {
                                   return table.get() != now && table.get() != engineHolds;
                               }),
                owned.end());
}
