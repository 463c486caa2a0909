#pragma once

// A bare real-time thread beside the program: it wakes on absolute 10 ms
// deadlines at the engine's priority, writes down when it woke and does
// nothing else. Late at the same moment as the engine, the machine itself
// stalled (a hypervisor, an interrupt storm, the kernel); on time while the
// engine was late, the cause is the program's.
//
// One on each core, held there: a stall may stop one core alone (a virtual
// machine whose host takes one virtual CPU away), and only a thread on the
// engine's core sees it.

#include "bench/wakeseries.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class BareTicker
{
public:
    // Room for this many seconds of wake-ups, taken and touched before the
    // thread starts, so that it never faults or allocates while it ticks.
    BareTicker(int seconds, int cpu);
    ~BareTicker();
    BareTicker(const BareTicker &) = delete;
    BareTicker &operator=(const BareTicker &) = delete;

    // Starts ticking on its core; false (and no thread) when the scheduler
    // refused the real-time priority or the core: the comparison would then
    // mean nothing.
    bool start();
    int cpu() const { return onCpu; }
    // Stops and hands over the wake-ups so far.
    std::vector<Wake> finish();

private:
    void tick();

    const int onCpu;
    std::vector<Wake> wakes;
    std::atomic<std::size_t> count{0};
    std::atomic<bool> stopping{false};
    std::atomic<int> startAnswer{-1};  // -1 not yet, 0 refused, 1 ticking
    std::thread thread;
};

// One bare thread for each core that this process may run on.
std::vector<std::unique_ptr<BareTicker>> bareTickersOnEveryCpu(int seconds);
