#include "audio/passthread.h"

#include "engine/monotonicpacer.h"

#include <ctime>

#include <pthread.h>

namespace {

std::int64_t threadCpuNow()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

PassThread::PassThread(MonotonicClock &clock, std::function<std::int64_t(std::int64_t)> pass)
    : clock(clock), pass(std::move(pass))
{
}

PassThread::~PassThread()
{
    stop();
}

void PassThread::start(const char *name)
{
    if (thread.joinable())
        return;
    running.store(true);
    thread = std::thread([this] { run(); });
    pthread_setname_np(thread.native_handle(), name);
}

void PassThread::stop()
{
    running.store(false);
    if (thread.joinable())
        thread.join();
}

void PassThread::run()
{
    while (running.load(std::memory_order_relaxed)) {
        const std::int64_t next = pass(clock.nowNs());
        threadCpuNs.store(threadCpuNow(), std::memory_order_relaxed);
        clock.sleepUntilNs(next);
    }
}

double PassThread::cpuSeconds() const
{
    return double(threadCpuNs.load(std::memory_order_relaxed)) / 1e9;
}
