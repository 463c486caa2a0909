#pragma once

// The operator at the control window, as the bindings store it: plain stores
// of values the widgets can hold, the clock-tick button's sync pulse, Start/Stop
// and the random-effect counter reset.

#include "engine/sharedstate.h"
#include "engine/effecttable.h"

#include <random>
#include <vector>

// The Start/Stop button: pauses or resumes the stepping; a start counts the
// steps afresh. Only the window writes `running`, so its read and store need
// no atomic step.
inline void pressStartStop(SharedState &shared)
{
    const bool nowRunning = shared.running.load() == 0;
    shared.running.store(nowRunning ? 1 : 0);
    if (nowRunning)
        shared.stepCounter.store(0);
}

enum class OperatorAction {
    Delay,          // delay box: 0..999
    Effect,         // effect list: one of the built-in effects
    Reverse,        // reverse box: +1 or -1
    OutputBox,      // one output box flips its bit of the mask
    StrobeOnTime,   // on-time box: 10..500 ms
    Stroboscope,    // stroboscope box
    ClockGenerator, // clock generator box
    RandomEffect,   // random effect box
    RandomDelay,    // random delay box
    Synchro,        // synchronisation box, clicked
    SyncPulse,      // clock-tick button
    StartStop,      // Start/Stop button
    CounterReset,   // random-effect counter reset button
    DelayRange,     // the two random-delay sliders, split by the splitter
};

class OperatorModel
{
public:
    OperatorModel(unsigned seed, std::vector<OperatorAction> actions)
        : random(seed), actions(std::move(actions))
    {}

    // One action, picked at random from those this operator uses.
    void act(SharedState &shared)
    {
        switch (actions[pick(0, int(actions.size()) - 1)]) {
        case OperatorAction::Delay: shared.delayTicks.store(shortMostly(999)); break;
        case OperatorAction::Effect: shared.effectIndex.store(pick(0, builtInEffectCount - 1)); break;
        case OperatorAction::Reverse: shared.direction.store(pick(0, 1) ? 1 : -1); break;
        case OperatorAction::OutputBox:
            // Only the window writes the mask, so its read and store need no atomic step.
            shared.outMask.store(shared.outMask.load() ^ (1 << pick(0, 7)));
            break;
        case OperatorAction::StrobeOnTime: shared.strobeDelayMs.store(10 + shortMostly(490)); break;
        case OperatorAction::Stroboscope: shared.stroboscope.store(pick(0, 1)); break;
        case OperatorAction::ClockGenerator: shared.clockGenerator.store(pick(0, 1)); break;
        case OperatorAction::RandomEffect: shared.randomEffect.store(pick(0, 1)); break;
        case OperatorAction::RandomDelay: shared.randomDelay.store(pick(0, 1)); break;
        case OperatorAction::Synchro: shared.synchro.store(pick(0, 1)); break;
        case OperatorAction::SyncPulse: shared.syncPulse.store(1); break;
        case OperatorAction::StartStop: pressStartStop(shared); break;
        case OperatorAction::CounterReset: shared.randomEffectCounter.store(0); break;
        case OperatorAction::DelayRange: {
            // The minimum slider covers 0..B, the maximum slider B..999: the
            // pair is never reversed, but both can sit at 0.
            const int boundary = pick(0, 999);
            shared.minRandomDelay.store(pick(0, boundary));
            shared.maxRandomDelay.store(pick(boundary, 999));
            break;
        }
        }
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    // 0..max, mostly below 30: short delays keep the engine stepping.
    int shortMostly(int max) { return pick(0, 9) == 0 ? pick(0, max) : pick(0, 29); }

private:
    std::mt19937 random;
    std::vector<OperatorAction> actions;
};
