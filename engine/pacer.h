#pragma once

// What the tick loop sleeps on. The tick body only says when it waits; a pacer
// decides how, so tests drive the loop tick by tick with a pacer that records.
class Pacer
{
public:
    virtual ~Pacer() = default;
    // Start counting: the first tick begins now.
    virtual void start() = 0;
    // The end of a tick: wait until the next 10 ms deadline.
    virtual void sleepTick() = 0;
    // A stroboscope on-time within a tick: wait milliseconds more, and move the
    // following tick deadlines by the same amount.
    virtual void sleepStrobe(int milliseconds) = 0;
};
