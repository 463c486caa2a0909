#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class MonotonicClock;

// A thread that runs one pass after another, each pass answering when the
// next is due, and sleeps on the clock in between: the threads that store
// sync pulses (the sound's analysis, a beat source that knows its beats). It
// never waits for the engine or the window, and they never wait for it.
class PassThread
{
public:
    // pass(nowNs) answers the time of the next pass.
    PassThread(MonotonicClock &clock, std::function<std::int64_t(std::int64_t nowNs)> pass);
    ~PassThread();
    PassThread(const PassThread &) = delete;
    PassThread &operator=(const PassThread &) = delete;

    // Named, so that its CPU can be told apart in /proc (the benchmarks do);
    // at most 15 characters.
    void start(const char *name);
    // Clears the run flag and waits for the thread: at most one pass.
    void stop();

    // The thread's CPU time so far, in seconds (for the benchmarks).
    double cpuSeconds() const;

private:
    void run();

    MonotonicClock &clock;
    std::function<std::int64_t(std::int64_t)> pass;
    std::atomic<bool> running{false};
    std::atomic<std::int64_t> threadCpuNs{0};
    std::thread thread;
};
