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

void MonotonicPacer::sleepTick()
{
    const std::int64_t now = clock.nowNs();
    if (now - nextDeadline > tickNs) {
        // Too late to keep the old rhythm: this tick ends now.
        nextDeadline = now + tickNs;
        return;
    }
    clock.sleepUntilNs(nextDeadline);
    nextDeadline += tickNs;
}

void MonotonicPacer::sleepStrobe(int milliseconds)
{
    const std::int64_t onTime = milliseconds > 0 ? milliseconds * nsPerMillisecond : 0;
    clock.sleepUntilNs(clock.nowNs() + onTime);
    nextDeadline += onTime;
}
