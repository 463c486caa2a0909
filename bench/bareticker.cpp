#include "bench/bareticker.h"

#include "engine/promptwakeups.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>
#include <sched.h>

namespace {

constexpr std::int64_t nsPerSecond = 1'000'000'000;

std::int64_t nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * nsPerSecond + now.tv_nsec;
}

}

BareTicker::BareTicker(int seconds, int cpu) : onCpu(cpu), wakes(std::size_t(seconds + 60) * (nsPerSecond / wakeTickNs))
{
}

BareTicker::~BareTicker()
{
    finish();
}

bool BareTicker::start()
{
    thread = std::thread(&BareTicker::tick, this);
    while (startAnswer.load() < 0)
        std::this_thread::yield();
    if (startAnswer.load() == 0) {
        thread.join();
        return false;
    }
    return true;
}

std::vector<Wake> BareTicker::finish()
{
    if (!thread.joinable())
        return {};
    stopping.store(true);
    thread.join();
    return std::vector<Wake>(wakes.begin(), wakes.begin() + std::ptrdiff_t(count.load()));
}

// The engine's priority and its way of keeping the grid after a late
// wake-up: the same thread, minus the port.
void BareTicker::tick()
{
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(onCpu, &only);
    if (pthread_setaffinity_np(pthread_self(), sizeof only, &only) != 0 || !askSchedulerForRealTime()) {
        startAnswer.store(0);
        return;
    }
    startAnswer.store(1);
    std::int64_t deadline = nowNs() + wakeTickNs;
    std::size_t written = 0;
    while (!stopping.load(std::memory_order_relaxed) && written < wakes.size()) {
        const timespec next{static_cast<time_t>(deadline / nsPerSecond), static_cast<long>(deadline % nsPerSecond)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
        const std::int64_t woke = nowNs();
        wakes[written] = {deadline, woke};
        count.store(++written, std::memory_order_release);
        deadline += ((woke - deadline) / wakeTickNs + 1) * wakeTickNs;
    }
}

std::vector<std::unique_ptr<BareTicker>> bareTickersOnEveryCpu(int seconds)
{
    std::vector<std::unique_ptr<BareTicker>> tickers;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return tickers;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed))
            tickers.push_back(std::make_unique<BareTicker>(seconds, cpu));
    }
    return tickers;
}
