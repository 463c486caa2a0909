#pragma once

#include "engine/pacer.h"

#include <cstdint>

// A monotonic clock in nanoseconds that can sleep until an absolute time.
class MonotonicClock
{
public:
    virtual ~MonotonicClock() = default;
    virtual std::int64_t nowNs() = 0;
    // Returns at or after deadlineNs (at once when it has passed).
    virtual void sleepUntilNs(std::int64_t deadlineNs) = 0;
};

// CLOCK_MONOTONIC with clock_nanosleep(TIMER_ABSTIME): unaffected by changes
// of the wall clock, and a sleep interrupted by a signal sleeps on.
class SystemMonotonicClock final : public MonotonicClock
{
public:
    std::int64_t nowNs() override;
    void sleepUntilNs(std::int64_t deadlineNs) override;
};

// Ticks on absolute deadlines 10 ms apart, so the overshoot of one sleep does
// not push back the ticks that follow and a step period stays
// (delayTicks + 1) x 10 ms. A stroboscope on-time is slept the same way and
// moves the following deadlines by its length.
//
// A wake-up that comes late (a busy machine) keeps the grid: the next deadline
// is the next one on the grid still ahead, and the ticks passed over are
// reported, never run in a burst. Only a gap longer than maxKeptLateNs
// (suspend, a debugger, SIGSTOP) gives the grid up: counting starts again
// from the wake-up, and that tick still lasts a whole tick, so whatever the
// engine does at the wake-up is a tick apart from what it does next.
class MonotonicPacer final : public Pacer
{
public:
    static constexpr std::int64_t tickNs = 10'000'000;
    static constexpr std::int64_t maxKeptLateNs = 100'000'000;

    explicit MonotonicPacer(MonotonicClock &clock) : clock(clock) {}

    void start() override;
    int sleepTick() override;
    void sleepStrobe(int milliseconds) override;

    // The end of the current tick, in the clock's nanoseconds.
    std::int64_t nextDeadlineNs() const { return nextDeadline; }

private:
    MonotonicClock &clock;
    std::int64_t nextDeadline = 0;
};
