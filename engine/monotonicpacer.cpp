#include "engine/monotonicpacer.h"

#include <cerrno>
#include <ctime>

namespace {

constexpr std::int64_t nsPerSecond = 1'000'000'000;
constexpr std::int64_t nsPerMillisecond = 1'000'000;

}

std::int64_t SystemMonotonicClock::nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * nsPerSecond + now.tv_nsec;
}

void SystemMonotonicClock::sleepUntilNs(std::int64_t deadlineNs)
{
    timespec deadline{};
    deadline.tv_sec = static_cast<time_t>(deadlineNs / nsPerSecond);
    deadline.tv_nsec = static_cast<long>(deadlineNs % nsPerSecond);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void MonotonicPacer::start()
{
    nextDeadline = clock.nowNs() + tickNs;
}

int MonotonicPacer::sleepTick()
{
    // Lateness is judged after the sleep: a stall anywhere in the tick (in the
    // body, in a stroboscope on-time or in the sleep itself) shows here.
    clock.sleepUntilNs(nextDeadline);
    const std::int64_t now = clock.nowNs();
    const std::int64_t late = now - nextDeadline;
    if (late > maxKeptLateNs) {
        nextDeadline = now + tickNs;
        return 0;
    }
    const std::int64_t passedOver = late / tickNs;
    nextDeadline += (passedOver + 1) * tickNs;
    return static_cast<int>(passedOver);
}

void MonotonicPacer::sleepStrobe(int milliseconds)
{
    const std::int64_t onTime = milliseconds > 0 ? milliseconds * nsPerMillisecond : 0;
    clock.sleepUntilNs(clock.nowNs() + onTime);
    nextDeadline += onTime;
}
