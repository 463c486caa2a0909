#pragma once

#include "audio/soundsyncmeter.h"
#include "engine/sharedstate.h"

#include <cstdint>

// A beat's sync pulse: the same road as the sync key's pulse, only while
// external synchronisation is on, and the engine takes it at its next tick.
// The meter counts it either way, so the dialog's lamp shows the beat.
inline void storeSyncPulse(SharedState &shared, SoundSyncMeter &meter, std::int64_t nowNs)
{
    if (shared.synchro.load() != 0)
        shared.syncPulse.store(1);
    meter.pulses.fetch_add(1, std::memory_order_relaxed);
    meter.lastPulseNs.store(nowNs, std::memory_order_relaxed);
}
