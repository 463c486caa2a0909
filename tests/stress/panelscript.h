#pragma once

// Someone at the front panel: presses of random length on the five keys,
// releases, and junk bytes (two keys at once, a port reading 0 on the unused
// bits). Long presses reach the hold counters' limits: the sync key's toggle
// after 201 ticks, the delay-reset key's wrap after 255.

#include "engine/frontpanel.h"

#include <random>

class PanelScript
{
public:
    explicit PanelScript(unsigned seed) : random(seed) {}

    // The status byte of the next tick.
    unsigned char next()
    {
        if (ticksLeft == 0)
            startPress();
        --ticksLeft;
        return status;
    }

private:
    static constexpr unsigned char keys[] = {KeyCode::Reverse, KeyCode::DelayUp, KeyCode::DelayReset,
                                             KeyCode::Sync, KeyCode::Effect};

    void startPress()
    {
        const int kind = pick(0, 99);
        if (kind < 40) {
            status = KeyCode::None;
            ticksLeft = pick(1, 5);
        } else if (kind < 90) {
            status = keys[pick(0, 4)];
            // Mostly taps; one press in five is held past every hold limit.
            ticksLeft = pick(0, 4) == 0 ? pick(100, 600) : pick(1, 5);
        } else {
            status = static_cast<unsigned char>(pick(0, 255));
            ticksLeft = pick(1, 20);
        }
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    std::mt19937 random;
    unsigned char status = KeyCode::None;
    int ticksLeft = 0;
};
