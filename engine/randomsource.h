#pragma once

#include <cstdint>

// Where the engine's random draws come from: uniform integers 0..maxValue.
// The generators and the random change take their draws through this
// interface, so a test can hand them exactly the draws it wants.
class RandomSource
{
public:
    static constexpr int maxValue = 32767;

    virtual ~RandomSource() = default;
    // One draw, 0..maxValue.
    virtual int next() = 0;
};

// The engine's own source: the classic linear congruential generator
// x = x * 214013 + 2531011 (mod 2^32), giving bits 16..30 of x. Its 15-bit
// range is what the engine's divisors (127, 4064, 2, 2032) are fitted to.
class EngineRandom final : public RandomSource
{
public:
    // Every start of the engine thread plays the same sequence.
    static constexpr std::uint32_t startSeed = 123;

    explicit EngineRandom(std::uint32_t seed = startSeed) : state(seed) {}

    void seed(std::uint32_t seed) { state = seed; }
    int next() override;

private:
    std::uint32_t state;
};
