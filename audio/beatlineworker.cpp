#include "audio/beatlineworker.h"

#include "audio/pulsescheduler.h"
#include "audio/syncpulse.h"

#include <algorithm>
#include <cmath>

namespace {
// How often the source is asked for its beats: a new tempo in the session is
// followed within this, far within a beat.
constexpr std::int64_t pollNs = 20'000'000;
} // namespace

BeatLineWorker::BeatLineWorker(std::unique_ptr<BeatLineSource> source, SharedState &shared, MonotonicClock &clock)
    : beats(std::move(source)), shared(shared), thread(clock, [this](std::int64_t nowNs) { return pass(nowNs); })
{
    planner.setShortestGapNs(beats->shortestPulseGapNs());
}

BeatLineWorker::~BeatLineWorker()
{
    stop();
}

std::int64_t BeatLineWorker::pass(std::int64_t nowNs)
{
    planner.setDivision(division.load(std::memory_order_relaxed));
    const std::optional<BeatLine> line = beats->lineAt(nowNs);
    planner.follow(line);
    const std::optional<std::int64_t> due = planner.nextPulseNs(nowNs);
    if (due && *due <= nowNs && planner.takePulse(nowNs))
        storeSyncPulse(shared, meters, nowNs);

    meters.bpmTenths.store(line ? int(std::lround(line->bpm() * 10)) : 0, std::memory_order_relaxed);
    meters.mode.store(int(line ? PulseScheduler::Mode::Locked : PulseScheduler::Mode::Silent),
                      std::memory_order_relaxed);
    meters.peers.store(beats->peers(), std::memory_order_relaxed);
    meters.doubt.store(int(beats->doubt(nowNs)), std::memory_order_relaxed);

    std::int64_t next = nowNs + pollNs;
    if (const std::optional<std::int64_t> pulse = planner.nextPulseNs(nowNs))
        next = std::min(next, std::max(*pulse, nowNs));
    return next;
}
