#include "engine/sharedstate.h"

#include <initializer_list>

SharedState sharedState;

void SharedState::reset()
{
    for (SharedInt *variable : {&effectCount, &outputByte, &delayTicks, &maxRandomDelay, &direction,
                                &outMask, &strobeDelayMs, &running, &clockGenerator, &effectIndex,
                                &randomDelay, &minRandomDelay, &randomEffect, &randomEffectCounter,
                                &stroboscope, &synchro, &syncPulse, &stepFlash, &syncFlash,
                                &stepCounter, &heldKey})
        variable->reset();
}
