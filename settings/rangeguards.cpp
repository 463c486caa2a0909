#include "settings/rangeguards.h"

#include "engine/sharedstate.h"

#include <initializer_list>

namespace {

constexpr int leastStrobeOnTimeMs = 10;

void notBelow(SharedInt &variable, int least, int replacement)
{
    if (variable.load() < least)
        variable.store(replacement);
}

void notBelowZero(SharedInt &variable, int replacement)
{
    notBelow(variable, 0, replacement);
}

void asSwitch(SharedInt &variable)
{
    if (variable.load() != 0)
        variable.store(1);
}

} // namespace

void bringStoredSettingsIntoRange(SharedState &state)
{
    const int effect = state.effectIndex.load();
    if (effect < 0 || effect >= state.effectCount.load())
        state.effectIndex.store(0);

    state.direction.store(state.direction.load() < 0 ? -1 : 1);

    notBelowZero(state.delayTicks, 0);
    notBelowZero(state.minRandomDelay, 0);
    notBelowZero(state.maxRandomDelay, 0);
    // The on-time box starts at 10 ms; a shorter stored on-time would play
    // while the window showed 10.
    notBelow(state.strobeDelayMs, leastStrobeOnTimeMs, leastStrobeOnTimeMs);
    notBelowZero(state.randomEffectCounter, 0);

    // The random delay draw needs min <= max; a reversed pair most likely
    // means the two were entered the wrong way round.
    const int minDelay = state.minRandomDelay.load();
    const int maxDelay = state.maxRandomDelay.load();
    if (minDelay > maxDelay) {
        state.minRandomDelay.store(maxDelay);
        state.maxRandomDelay.store(minDelay);
    }

    for (SharedInt *flag : {&state.running, &state.clockGenerator, &state.randomDelay,
                            &state.randomEffect, &state.stroboscope, &state.synchro})
        asSwitch(*flag);

    state.outMask.store(state.outMask.load() & 0xFF);
}
