#pragma once

#include "engine/sharedstate.h"
#include "engine/changelines.h"
#include "engine/effecttable.h"
#include "engine/frontpanel.h"
#include "engine/generators.h"
#include "engine/pacer.h"
#include "engine/portio.h"
#include "engine/randomsource.h"

// Everything the engine keeps from one tick to the next during one run of the
// thread. A fresh value is the state at thread start.
struct EngineLoopState
{
    int tickCountdown = 1;  // ticks until the clock generator's next step; due at 0 or less
    int stepPosition = 0;   // element of the effect's slot shown last; always within 0..255
    int stepLateTicks = 0;  // ticks that a step due in the next tick is late by (a late wake-up)
    GeneratorState generators;
    KeyState keys;
    EngineRandom random{EngineRandom::startSeed};

    // What this run plays and where it reports random changes.
    const EffectTable *effects = &builtInEffectTable;
    ChangeLines *changeLog = &standardOutputChangeLines();
};

// One 10 ms tick: key scan, sync pulse, key release, indicators, the step when
// one is due, the sleep, the sync-pulse lamp off. Every shared variable is read
// afresh where it is used. Ticks that a late wake-up passed over count towards
// the step countdown only: the keys count the ticks that ran.
void engineTick(SharedState &shared, PortIo &port, Pacer &pacer, EngineLoopState &state);

// A random delay for a random change: draws until a value 1..32768 lies between
// the bounds, which are read again at every attempt; each attempt is stored in
// delayTicks. When the bounds admit no such value, or after maxAttempts draws,
// it gives up and puts back the delay the change started with.
// Returns whether a value within the bounds was found.
bool drawRandomDelay(SharedState &shared, RandomSource &random, int maxAttempts);

// The attempt limit of the engine: 32 times the expected number of draws for
// the narrowest range, so the limit is reached only while the window holds an
// empty range, and the thread still gets back to its ticks within milliseconds.
constexpr int randomDelayMaxAttempts = 1 << 20;
