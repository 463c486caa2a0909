#include "engine/enginetick.h"

#include "engine/enginevalues.h"
#include "engine/indicators.h"

#include <cstdint>
#include <utility>

namespace {

constexpr int syncFlashPeriods = 5;
constexpr int stepFlashAfterSync = 5;
constexpr int stepFlashAfterClock = 2;
// 2 and 2032 are fitted to the 15-bit draws: the counter draw is 0..16383
// ticks' worth, the effect draw 0..16 (17 and 18 are never chosen at random).
constexpr int counterDrawDivisor = 2;
constexpr int effectDrawDivisor = 2032;
constexpr int strobeMsPerTick = 10;

// Walks one step in the current direction, wrapping at the effect's count.
void advance(SharedState &shared, EngineLoopState &state)
{
    const int count = state.effects->stepCount(shared.effectIndex.load());
    state.stepPosition = nextStepPosition(state.stepPosition, shared.direction.load(), count);
}

void outputStep(SharedState &shared, PortIo &port, EngineLoopState &state)
{
    const int effect = shared.effectIndex.load();
    int portValue;
    if (isGeneratedEffect(effect)) {
        const GeneratedStep step = generateStep(effect, state.generators, state.random,
                                                *state.effects, shared.outMask.load());
        shared.outputByte.store(step.mirrorValue);
        portValue = step.portValue;
    } else {
        portValue = state.effects->element(effect, state.stepPosition) & shared.outMask.load();
        shared.outputByte.store(portValue);
    }
    port.write(PortRegister::Data, static_cast<unsigned char>(portValue));
}

// The step's value stays lit for the on-time, then the lamps go dark until the
// next step; the countdown loses the whole ticks that the on-time took.
void stroboscope(SharedState &shared, PortIo &port, Pacer &pacer, EngineLoopState &state)
{
    if (shared.stroboscope.load() == 0)
        return;
    if (nonNegative(shared.delayTicks.load())
        <= nonNegative(shared.strobeDelayMs.load()) / strobeMsPerTick)
        return;
    pacer.sleepStrobe(nonNegative(shared.strobeDelayMs.load()));
    state.tickCountdown = nonNegative(shared.delayTicks.load())
        - nonNegative(shared.strobeDelayMs.load()) / strobeMsPerTick;
    shared.outputByte.store(0);
    port.write(PortRegister::Data, 0);
}

void randomChange(SharedState &shared, EngineLoopState &state)
{
    if (shared.randomDelay.load() != 0)
        drawRandomDelay(shared, state.random, randomDelayMaxAttempts);

    const int counterDraw = state.random.next() / counterDrawDivisor;
    // In 64 bits: a delay of INT_MAX plus 1 must not overflow.
    const std::int64_t stepsPerChange = std::int64_t{nonNegative(shared.delayTicks.load())} + 1;
    const int counter = static_cast<int>(counterDraw / stepsPerChange);
    shared.randomEffectCounter.store(counter);

    shared.direction.update(reversedDirection);

    const int effect = state.random.next() / effectDrawDivisor;
    shared.effectIndex.store(effect);

    // Handed over, never written here: a paused terminal must not stop the lamps.
    state.changeLog->post(counter, effect);
}

void randomEffectCountdown(SharedState &shared, EngineLoopState &state)
{
    if (shared.randomEffect.load() == 0) {
        shared.randomEffectCounter.store(0);
        return;
    }
    const int stepsLeft = shared.randomEffectCounter.fetchAdd(-1);
    if (stepsLeft <= 0)
        randomChange(shared, state);
}

void step(SharedState &shared, PortIo &port, Pacer &pacer, EngineLoopState &state)
{
    shared.stepFlash.store(shared.syncFlash.load() != 0 ? stepFlashAfterSync : stepFlashAfterClock);
    advance(shared, state);
    outputStep(shared, port, state);
    state.tickCountdown = nonNegative(shared.delayTicks.load());
    stroboscope(shared, port, pacer, state);
    randomEffectCountdown(shared, state);
    shared.stepCounter.fetchAdd(1);
}

// The ticks that a late wake-up passed over would each have counted the step
// countdown down: a step due among them is made in the next tick, once, and
// remembers how late it comes.
void countPassedOverTicks(SharedState &shared, EngineLoopState &state, int passedOver)
{
    if (passedOver <= 0 || shared.running.load() == 0)
        return;  // while stopped the countdown is frozen
    const int countdown = state.tickCountdown > 0 ? state.tickCountdown : 0;
    if (countdown >= passedOver) {
        state.tickCountdown = countdown - passedOver;
    } else {
        state.stepLateTicks = passedOver - countdown;
        state.tickCountdown = 0;
    }
}

// A clock step that came late starts the next countdown short by as many
// ticks, so the steps after it fall on the times they were due. Whole periods
// of lateness are steps that were missed: they are not made up for with a
// burst of steps.
void keepClockOnGrid(EngineLoopState &state, int lateTicks)
{
    if (lateTicks <= 0)
        return;
    const std::int64_t period = std::int64_t{state.tickCountdown} + 1;
    state.tickCountdown -= static_cast<int>(lateTicks % period);
}

}

bool drawRandomDelay(SharedState &shared, RandomSource &random, int maxAttempts)
{
    constexpr int smallestDraw = 1;
    constexpr int largestDraw = RandomSource::maxValue + 1;

    const int startDelay = shared.delayTicks.load();
    bool stored = false;
    int lastStored = 0;
    int minimum = shared.minRandomDelay.load();
    int maximum = shared.maxRandomDelay.load();
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        if (maximum < smallestDraw || minimum > maximum || minimum > largestDraw)
            break;  // no draw can lie between the bounds
        lastStored = random.next() + 1;
        shared.delayTicks.store(lastStored);
        stored = true;
        // The window may move the bounds at any time: judge by their values now.
        minimum = shared.minRandomDelay.load();
        maximum = shared.maxRandomDelay.load();
        if (minimum <= lastStored && lastStored <= maximum)
            return true;
    }
    // Put the starting delay back, unless the window has stored one of its own
    // since our last attempt.
    if (stored)
        shared.delayTicks.compareExchange(lastStored, startDelay);
    return false;
}

void engineTick(SharedState &shared, PortIo &port, Pacer &pacer, EngineLoopState &state)
{
    // One table for the whole tick: a step never mixes two versions of an effect.
    if (state.effectSource)
        state.effects = state.effectSource->hold();

    const unsigned char status = panelStatus(port.read(PortRegister::Status), shared);
    scanKeys(status, shared, port, state.keys, state.stepPosition);

    // Taken in one atomic step, so a pulse stored meanwhile waits for the next tick.
    const int pulse = shared.syncPulse.exchange(0);
    if (shared.synchro.load() != 0 && pulse != 0) {
        outDisp(port, Indicator::SyncPulse, 1);
        shared.syncFlash.store(syncFlashPeriods);
    }

    releaseKeys(status, state.keys);
    refreshIndicators(shared, port);

    const int lateTicks = std::exchange(state.stepLateTicks, 0);
    if (shared.running.load() != 0) {
        const bool clockStep = state.tickCountdown <= 0 && shared.clockGenerator.load() != 0;
        const bool syncStep = shared.synchro.load() != 0 && pulse != 0;
        if (clockStep || syncStep) {
            step(shared, port, pacer, state);
            // A sync step restarts the clock's count from itself.
            if (!syncStep)
                keepClockOnGrid(state, lateTicks);
        } else if (state.tickCountdown > 0) {
            --state.tickCountdown;  // only its sign matters at 0 or below: held there, no overflow
        }
    }

    const int passedOver = pacer.sleepTick();
    outDisp(port, Indicator::SyncPulse, 0);
    countPassedOverTicks(shared, state, passedOver);
}
