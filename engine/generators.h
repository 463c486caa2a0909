#pragma once

#include "engine/effecttable.h"
#include "engine/randomsource.h"

#include <cstdint>

// The three effects that are made step by step from random draws instead of
// being read from the table: 6 random number, 7 random lamp, 8 random strobe.
namespace GeneratedEffect {
constexpr int RandomNumber = 6;
constexpr int RandomLamp = 7;
constexpr int RandomStrobe = 8;
}

inline bool isGeneratedEffect(int effect)
{
    return effect == GeneratedEffect::RandomNumber || effect == GeneratedEffect::RandomLamp
        || effect == GeneratedEffect::RandomStrobe;
}

// Kept by the engine loop for one run of the thread and across effect changes,
// so effect 8 goes on with its phase when the operator comes back to it.
struct GeneratorState
{
    std::uint8_t lastLamp = 0;      // lamp index of the previous lamp draw (effects 7 and 8)
    std::uint8_t strobeToggle = 0;  // phase of effect 8: 1 lamp step, 0 dark step
};

// One generated step: what the window shows and what goes to the port.
struct GeneratedStep
{
    int mirrorValue;  // stored in outputByte, not masked (effect 6 can give up to 258)
    int portValue;    // mirrorValue AND outMask; the port takes its low 8 bits
};

// A lamp draw: a lamp index 1..9 that never repeats the previous one (a repeat
// moves on by one, so 9 can become 10), looked up in slot 0 of the table,
// whose elements 9 and 10 are 0: no lamp lit for that step.
int drawLamp(GeneratorState &state, RandomSource &random, const EffectTable &table);

// The step of generated effect `effect` (one of the three above).
GeneratedStep generateStep(int effect, GeneratorState &state, RandomSource &random,
                           const EffectTable &table, int outMask);
