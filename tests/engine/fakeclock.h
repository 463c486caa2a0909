#pragma once

// A monotonic clock for the pacer that moves only when told to or slept on, so
// tests see exact times. wakeLate makes every sleep overshoot its deadline as a
// real one does; stallNextSleep makes one sleep wake much later (a busy
// machine, a debugger, SIGSTOP).

#include "engine/monotonicpacer.h"

#include <QList>

#include <algorithm>
#include <cstdint>

constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t tick = MonotonicPacer::tickNs;

class FakeClock final : public MonotonicClock
{
public:
    std::int64_t now = 5 * ms;
    std::int64_t wakeLate = 0;
    QList<std::int64_t> sleptUntil;

    void stallNextSleep(std::int64_t extra) { stall = extra; }

    std::int64_t nowNs() override { return now; }
    void sleepUntilNs(std::int64_t deadline) override
    {
        sleptUntil.append(deadline);
        now = std::max(now, deadline) + wakeLate + stall;
        stall = 0;
    }

private:
    std::int64_t stall = 0;
};
