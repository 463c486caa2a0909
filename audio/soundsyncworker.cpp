#include "audio/soundsyncworker.h"

#include "audio/syncpulse.h"
#include "engine/sharedstate.h"

#include <algorithm>
#include <cmath>

namespace {

// Sound arrives in blocks of about 10 ms; looking this often keeps a
// fallback pulse close to its attack. A planned pulse wakes the thread at its
// own time. Every 2 ms cost 0.7 % of a core in wake-ups alone.
constexpr std::int64_t pollNs = 5'000'000;

} // namespace

SoundSyncWorker::SoundSyncWorker(SoundRing &ring, SharedState &shared, MonotonicClock &clock)
    : ring(ring), shared(shared), thread(clock, [this](std::int64_t nowNs) { return pass(nowNs); })
{
}

SoundSyncWorker::~SoundSyncWorker()
{
    stop();
}

std::int64_t SoundSyncWorker::pass(std::int64_t nowNs)
{
    scheduler.setDivision(division.load(std::memory_order_relaxed));
    givePulseIfDue(nowNs);
    analyse(nowNs);
    givePulseIfDue(nowNs);

    const float level = onsets ? onsets->lastLevel() : 0.0f;
    meters.levelPermille.store(std::min(1000, int(level * 1000)), std::memory_order_relaxed);
    const PulseScheduler::Mode mode = scheduler.mode(nowNs);
    meters.bpmTenths.store(int(shownBpm(mode) * 10 + 0.5), std::memory_order_relaxed);
    meters.mode.store(int(mode), std::memory_order_relaxed);
    meters.lockedSinceNs.store(scheduler.lockedSinceNs().value_or(0), std::memory_order_relaxed);
    meters.noSteadyBeat.store(scheduler.noSteadyBeat(nowNs) ? 1 : 0, std::memory_order_relaxed);

    std::int64_t next = nowNs + pollNs;
    if (const std::optional<std::int64_t> pulse = scheduler.nextPulseNs(nowNs))
        next = std::min(next, *pulse);
    return next;
}

// The grid's tempo while locked; while following single attacks, aubio's tempo
// object, which hears a tempo in music whose attacks make no steady grid.
double SoundSyncWorker::shownBpm(PulseScheduler::Mode mode) const
{
    switch (mode) {
    case PulseScheduler::Mode::Locked:
        return scheduler.bpm();
    case PulseScheduler::Mode::Following:
        return onsets ? onsets->tempoBpm() : 0;
    case PulseScheduler::Mode::Silent:
        break;
    }
    return 0;
}

// While no steady beat is
// found, the grid held runs on at its last tempo, unless the clock generator
// is on: then the engine's own clock steps, as it does between sync pulses.
void SoundSyncWorker::givePulseIfDue(std::int64_t nowNs)
{
    const std::optional<std::int64_t> due = scheduler.nextPulseNs(nowNs);
    if (!due || *due > nowNs || !scheduler.takePulse(nowNs))
        return;
    if (scheduler.noSteadyBeat(nowNs) && shared.clockGenerator.load() != 0)
        return;
    storeSyncPulse(shared, meters, nowNs);
}

void SoundSyncWorker::analyse(std::int64_t nowNs)
{
    while (const SoundBlock *block = ring.front()) {
        if (block->sampleRate <= 0) {
            ring.pop();
            continue;
        }
        if (!onsets || onsets->sampleRate() != block->sampleRate) {
            onsets = std::make_unique<OnsetDetector>(block->sampleRate);
            gridTracker = std::make_unique<BeatGridTracker>(block->sampleRate, onsets->hopFrames());
            hop.assign(std::size_t(onsets->hopFrames()), 0.0f);
            hopFill = 0;
            framesReceived = 0;
        }
        anchorFrame = framesReceived;
        anchorNs = block->firstFrameNs;
        framesReceived += block->frames;
        for (int i = 0; i < block->frames; ++i) {
            hop[hopFill++] = block->samples[std::size_t(i)];
            if (hopFill < hop.size())
                continue;
            hopFill = 0;
            const std::optional<BeatGrid> grid = gridTracker->process(hop.data());
            const std::optional<Attack> attack = onsets->process(hop.data());
            scheduler.soundHeard(frameTimeNs(onsets->framesProcessed()), onsets->lastLevel());
            if (attack)
                scheduler.attackHeard(frameTimeNs(attack->frame), attack->strength, nowNs);
            if (grid) {
                std::optional<std::int64_t> barNs;
                if (grid->barFrame)
                    barNs = frameTimeNs(std::llround(*grid->barFrame));
                scheduler.gridHeard(frameTimeNs(std::llround(grid->beatFrame)),
                                    grid->periodFrames * 1e9 / onsets->sampleRate(), nowNs, barNs);
            }
        }
        ring.pop();
    }
}

std::int64_t SoundSyncWorker::frameTimeNs(std::int64_t frame) const
{
    return anchorNs + (frame - anchorFrame) * 1'000'000'000 / onsets->sampleRate();
}
