#pragma once

#include "engine/effecttable.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

// The effect table that the engine plays, replaced whole by the window.
//
// A published table is never written again: the window builds a complete new
// table and swaps the pointer, so the engine never sees a half-edited one. The
// engine takes no lock: once per tick it announces which table it holds (a
// hazard pointer) and keeps using that table for the whole tick, so a step in
// progress finishes on the table it started with. The window frees a replaced
// table only once the engine no longer announces it.
//
// One publishing thread (the window's) and one holding thread (the engine's)
// at a time. The announcement and the pointer are sequentially consistent:
// the engine's store of its announcement must be ordered before its second
// look at the pointer, and the window's swap before its look at the
// announcement, or each could miss the other (release/acquire alone allows
// that). A sequentially consistent store is also a release, a load an acquire.
class PublishedEffectTable
{
public:
    // Starts with a table that is never freed (the built-in one).
    explicit PublishedEffectTable(const EffectTable *initial = &builtInEffectTable);
    // The engine must be stopped by then.
    ~PublishedEffectTable();
    PublishedEffectTable(const PublishedEffectTable &) = delete;
    PublishedEffectTable &operator=(const PublishedEffectTable &) = delete;

    // Window thread: makes `table` the one the engine plays from its next tick
    // on, and frees every earlier table the engine no longer holds.
    void publish(std::unique_ptr<const EffectTable> table);

    // Engine thread: the table to play until the next hold() or letGo().
    const EffectTable *hold();
    // Engine thread, at its end: it holds no table any more.
    void letGo();

    // Window thread: replaced tables still kept because the engine held them
    // at the last publish (at most one).
    std::size_t keptTables() const;

private:
    void freeUnheld();

    std::atomic<const EffectTable *> current;
    std::atomic<const EffectTable *> held{nullptr};
    // Window thread only: the published tables not yet freed, current included.
    std::vector<std::unique_ptr<const EffectTable>> owned;
};

// The one table the program's engine plays; the window publishes into it.
extern PublishedEffectTable publishedEffects;
