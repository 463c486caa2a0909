#pragma once

// A track played through the analysis thread's pass on a made-up clock: the
// sound is delivered in 10 ms blocks as a capture would deliver them, an
// engine ticks every 10 ms and takes the pulses from syncPulse. No thread runs
// and nothing sleeps, so a minute of music replays in a fraction of a second.

#include "tests/audio/tracks.h"

#include <cstdint>
#include <functional>
#include <vector>

class SoundSyncWorker;

// When the track's first frame is heard on the made-up clock.
constexpr std::int64_t replayFirstFrameNs = 5'000'000'000;

struct WorkerReplay
{
    std::vector<std::int64_t> beatsNs;  // the track's beats on the made-up clock
    std::vector<std::int64_t> stepsNs;  // the engine ticks that took a pulse
    std::int64_t pulsesCounted = 0;
    std::int64_t endNs = 0;             // when the replay stopped
    double analysisCpuSeconds = 0;      // CPU time spent in the worker's passes
};

// watch, if given, is called every simulated millisecond after the pass and the tick.
// The engine's clock generator is off unless clockGenerator: steps come from pulses only.
WorkerReplay replayThroughWorker(const Track &track, int beatsPerPulse, bool synchro,
                                 const std::function<void(std::int64_t nowNs, const SoundSyncWorker &)> &watch = {},
                                 bool clockGenerator = false);
