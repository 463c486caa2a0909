#pragma once

#include <atomic>

// One integer of the shared control state.
//
// The window (GUI thread) and the engine (port worker thread) cooperate only
// through these integers: no locks, no queues. Relaxed order is enough because
// no variable publishes other data. A read-modify-write of a variable that both
// threads write must be one atomic operation (fetchAdd, exchange,
// compareExchange or update), so that it never undoes a store that the other
// thread made after the read.
class SharedInt
{
public:
    constexpr explicit SharedInt(int initial) : initialValue(initial), value(initial) {}
    SharedInt(const SharedInt &) = delete;
    SharedInt &operator=(const SharedInt &) = delete;

    int load() const { return value.load(std::memory_order_relaxed); }
    void store(int v) { value.store(v, std::memory_order_relaxed); }
    int exchange(int v) { return value.exchange(v, std::memory_order_relaxed); }
    // Returns the value before the addition.
    int fetchAdd(int delta) { return value.fetch_add(delta, std::memory_order_relaxed); }

    // Stores desired only while the variable still holds expected.
    bool compareExchange(int expected, int desired)
    {
        return value.compare_exchange_strong(expected, desired, std::memory_order_relaxed);
    }

    // Replaces the value v by change(v) in one atomic step and returns the new value.
    template<typename Change>
    int update(Change change)
    {
        int old = load();
        int next = change(old);
        while (!value.compare_exchange_weak(old, next, std::memory_order_relaxed))
            next = change(old);
        return next;
    }

    // Back to the value that the program starts with.
    void reset() { store(initialValue); }

private:
    const int initialValue;
    std::atomic<int> value;
};

// The shared control state: what the operator chose and what the engine did.
// The initial values are constant-initialized, so they hold before main runs.
struct SharedState
{
    SharedInt effectCount{19};         // effects defined: the built-in ones, then the operator's own
    SharedInt outputByte{1};           // last output step as shown in the window, bit i = lamp i+1
    SharedInt delayTicks{22};          // step delay: a step every delayTicks + 1 ticks of 10 ms
    SharedInt maxRandomDelay{999};     // upper bound of the random delay, in ticks
    SharedInt direction{1};            // +1 forward, -1 reverse
    SharedInt outMask{255};            // which of the eight outputs may light
    SharedInt strobeDelayMs{10};       // on-time of a step in stroboscope mode
    SharedInt running{1};              // 1: the engine steps (Start), 0: paused (Stop)
    SharedInt clockGenerator{1};       // 1: the engine's own countdown makes steps
    SharedInt effectIndex{0};          // slot of the effect table being played
    SharedInt randomDelay{0};          // 1: a random change also draws a new delay
    SharedInt minRandomDelay{0};       // lower bound of the random delay, in ticks
    SharedInt randomEffect{0};         // 1: change effect and direction at random
    SharedInt randomEffectCounter{0};  // steps left until the next random change
    SharedInt stroboscope{0};          // 1: each step lit for strobeDelayMs only
    SharedInt synchro{0};              // 1: a sync pulse makes a step at once
    SharedInt syncPulse{0};            // one-shot: a sync pulse not yet taken by the engine
    SharedInt stepFlash{0};            // refresh periods the step flash stays lit
    SharedInt syncFlash{0};            // refresh periods the sync bar stays lit
    SharedInt stepCounter{0};          // steps since stepping was last switched on
    SharedInt heldKey{127};            // status byte of a front-panel key held from the remote page, 127 none

    // Every variable back to its initial value (for tests).
    void reset();
};

// The one process-wide instance that the window and the port worker share.
extern SharedState sharedState;
