#include "engine/generators.h"

namespace {

// 4064 rather than 4096: the quotient reaches 8 for the top 256 draws, so
// about one lamp draw in 128 starts at index 9, a dark step.
constexpr int lampDrawDivisor = 4064;
// 127: the quotient runs 0..258, so a few draws overshoot a byte.
constexpr int randomNumberDivisor = 127;

}

int drawLamp(GeneratorState &state, RandomSource &random, const EffectTable &table)
{
    int lamp = random.next() / lampDrawDivisor + 1;
    if (lamp == state.lastLamp)
        ++lamp;
    state.lastLamp = static_cast<std::uint8_t>(lamp);
    return table.element(0, lamp);
}

GeneratedStep generateStep(int effect, GeneratorState &state, RandomSource &random,
                           const EffectTable &table, int outMask)
{
    int value = 0;
    switch (effect) {
    case GeneratedEffect::RandomNumber:
        value = random.next() / randomNumberDivisor;
        break;
    case GeneratedEffect::RandomLamp:
        value = drawLamp(state, random, table);
        break;
    case GeneratedEffect::RandomStrobe:
        state.strobeToggle = state.strobeToggle ? 0 : 1;
        // The dark phase takes no draw.
        if (state.strobeToggle)
            value = drawLamp(state, random, table);
        break;
    default:
        break;
    }
    return {value, value & outMask};
}
