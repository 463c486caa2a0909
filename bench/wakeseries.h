#pragma once

// Late wake-ups of threads that tick on absolute 10 ms deadlines, and whether
// two such threads were late at the same moments.

#include "port/simport.h"

#include <cstdint>
#include <vector>

constexpr std::int64_t wakeTickNs = 10'000'000;

// One wake-up: the deadline slept for and the moment the thread ran again
// (CLOCK_MONOTONIC).
struct Wake
{
    std::int64_t deadlineNs = 0;
    std::int64_t wakeNs = 0;
    std::int64_t lateNs() const { return wakeNs - deadlineNs; }
};

struct WakeFigures
{
    std::size_t wakes = 0;
    double maxMs = 0;
    double p999Ms = 0;
    double p99Ms = 0;
    std::vector<Wake> over;  // the wake-ups later than the threshold, in time order
};

WakeFigures wakeFigures(const std::vector<Wake> &wakes, std::int64_t thresholdNs);

// The largest lateness among the wakes whose sleep overlaps [fromNs, toNs]
// (0 when none does): how late the other thread was at that moment.
double lateMsDuring(const std::vector<Wake> &wakes, std::int64_t fromNs, std::int64_t toNs);

// The engine's wake-ups, seen from outside in the simulated port's ring. A
// tick's writes (the indicator lines after the sleep, then the next tick's
// key scan, indicators and step) come within microseconds of each other and
// 10 ms from the next tick's: the first write of each burst is the wake-up.
//
// The engine's grid of deadlines is its own, started at an unknown moment:
// it is found as the earliest wake-up of the cluster that the on-time
// wake-ups make, for each stretch of ten seconds (a stroboscope on-time or a
// stall of more than 100 ms moves the grid). So the lateness counts from the
// earliest wake-up of its stretch: the few microseconds that every wake-up
// costs are left out, which the bare thread's exact figures include.
class EngineWakes
{
public:
    void take(const dlportio::RegisterWrites &batch);
    std::vector<Wake> wakes() const;
    // How long each tick took from its first write to its last (the port
    // writes, the step and the key scan between them), in ms, sorted.
    std::vector<double> tickBodiesMs() const;
    std::uint64_t lostWrites() const { return lost; }
    // The time of the last write seen (0 before the first).
    std::int64_t lastWriteNs() const { return bursts.empty() ? 0 : bursts.back().lastNs; }

private:
    struct Burst
    {
        std::int64_t firstNs;
        std::int64_t lastNs;
    };
    std::vector<Burst> bursts;
    std::uint64_t lost = 0;
};
