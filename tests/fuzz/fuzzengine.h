#pragma once

// What both fuzz targets do around the engine: ticks on the plain port within
// a time budget, the engine's invariants after every tick, and the random-delay
// draw's bound. A broken rule aborts, which libFuzzer reports as a crash and
// keeps the input that caused it.

#include "engine/sharedstate.h"
#include "engine/enginetick.h"
#include "engine/randomsource.h"
#include "tests/stress/engineinvariants.h"
#include "tests/stress/plainfakes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

[[noreturn]] inline void violated(const std::string &what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void require(const std::string &broken)
{
    if (!broken.empty())
        violated(broken);
}

// One tick must end well within this: its slowest legitimate path, a random
// change whose delay draw runs to the attempt limit, takes tens of
// milliseconds in this build. A draw that loops without end is libFuzzer's
// -timeout to catch.
constexpr auto tickBudget = std::chrono::seconds(1);

// One tick, then every rule that must hold after it.
inline void tickAndCheck(SharedState &shared, PanelPort &port, Pacer &pacer, EngineLoopState &state)
{
    const auto start = std::chrono::steady_clock::now();
    engineTick(shared, port, pacer, state);
    const auto took = std::chrono::steady_clock::now() - start;
    if (took > tickBudget)
        violated("one tick took "
                 + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count())
                 + " ms");
    require(brokenLoopState(state));
    require(brokenFlashes(shared));
}

// The engine's own random source, counting its draws.
class CountingRandom final : public RandomSource
{
public:
    long draws = 0;
    int next() override
    {
        ++draws;
        return source.next();
    }

private:
    EngineRandom source;
};

// The random-delay draw of a random change on the present bounds: it ends
// within its attempt limit, with a delay within the bounds or, when it gives
// up, with the delay it started from.
inline void requireBoundedRandomDelay(SharedState &shared)
{
    const int startDelay = shared.delayTicks.load();
    CountingRandom random;
    const bool found = drawRandomDelay(shared, random, randomDelayMaxAttempts);
    if (random.draws > randomDelayMaxAttempts)
        violated("random-delay draw took " + std::to_string(random.draws) + " draws");
    const int delay = shared.delayTicks.load();
    if (found) {
        require(outOfRange("drawn delayTicks", delay, shared.minRandomDelay.load(),
                           shared.maxRandomDelay.load()));
    } else if (delay != startDelay) {
        violated("random-delay draw gave up but left delayTicks " + std::to_string(delay)
                 + " instead of " + std::to_string(startDelay));
    }
}
