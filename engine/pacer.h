#pragma once

// What the tick loop sleeps on. The tick body only says when it waits; a pacer
// decides how, so tests drive the loop tick by tick with a pacer that records.
class Pacer
{
public:
    virtual ~Pacer() = default;
    // Start counting: the first tick begins now.
    virtual void start() = 0;
    // The end of a tick: wait until the next 10 ms deadline. Answers how many
    // ticks went by unrun because the wake-up came late (0 on time): the tick
    // that follows runs once for all of them, and the engine counts them off
    // its step countdown so that the steps stay where they were due.
    virtual int sleepTick() = 0;
    // A stroboscope on-time within a tick: wait milliseconds more, and move the
    // following tick deadlines by the same amount.
    virtual void sleepStrobe(int milliseconds) = 0;
};
