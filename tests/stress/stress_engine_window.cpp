// The engine thread and the window thread on one shared control state, as in
// the running program but without pauses: the engine ticks as fast as it can
// on a simulated port while a second thread does what the window does. Built
// with ThreadSanitizer this shows that the two threads share nothing but the
// atomic integers; in every build it checks what must hold between them.
//
// A plain program rather than a Qt Test: Qt's own threads are not built with
// ThreadSanitizer and would give false reports.
//
// usage: lumora_stress [percent]   (percent of the default run length, 100)

#include "engine/sharedstate.h"
#include "engine/enginetick.h"
#include "engine/publishedtable.h"
#include "tests/stress/engineinvariants.h"
#include "tests/stress/numberedtables.h"
#include "tests/stress/operatormodel.h"
#include "tests/stress/panelscript.h"
#include "tests/stress/plainfakes.h"
#include "tests/stress/rules.h"
#include "tests/stress/windowmodel.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace {

// A few hundred nanoseconds to a few microseconds, the time the window takes
// to set a widget between its read and its store.
class WidgetDelay
{
public:
    explicit WidgetDelay(unsigned seed) : random(seed) {}
    void operator()()
    {
        const int spins = std::uniform_int_distribution<int>(0, 300)(random);
        for (int i = 0; i < spins; ++i)
            sink = sink + 1;
    }

private:
    std::mt19937 random;
    volatile int sink = 0;
};

// What the engine and the window produce for the values the engine reads:
// the window stores only such values, the keys and the random change keep them.
// Each variable is read once: the window may change it between two reads.
std::string brokenProducedValues(const SharedState &shared)
{
    return firstBroken({outOfRange("effectIndex", shared.effectIndex.load(), 0, builtInEffectCount - 1),
                        outOfRange("delayTicks", shared.delayTicks.load(), 0, RandomSource::maxValue + 1),
                        notDirection(shared.direction.load()),
                        notSwitch("randomEffect", shared.randomEffect.load()),
                        notSwitch("randomDelay", shared.randomDelay.load()),
                        notSwitch("synchro", shared.synchro.load()),
                        notSwitch("syncPulse", shared.syncPulse.load())});
}

// The engine thread's side of every phase.
struct EngineSide
{
    PanelPort port;
    NonSleepingPacer pacer;
    EngineLoopState state;

    EngineSide() { state.changeLog = discardedChangeLog(); }
    void tick() { engineTick(sharedState, port, pacer, state); }
};

// Both sides at once: the engine on a thread of its own, the window on this one.
void runTogether(const std::function<void()> &engine, const std::function<void()> &window)
{
    std::thread engineThread(engine);
    window();
    engineThread.join();
}

// Everything at once: keys (taps, long presses, junk), every operator control,
// the refresh with its write-backs and countdowns.
void freeForAll(long ticks, Report &report)
{
    sharedState.reset();
    Rule loopState("free for all: hold counters and step position within range after every tick");
    Rule produced("free for all: effect, delay, direction and switches within range after every tick");
    Rule refreshed("free for all: the refresh reads flashes within 0..5 and an effect of the table");
    Rule exercised("free for all: the run made steps, stroboscope on-times and random changes");

    std::atomic<bool> engineDone{false};
    // The program refreshes once every two ticks. Keeping close to that in
    // every build (a fast one would otherwise tick through the whole run in a
    // few refreshes) lets the operator's modes change during the run. Relaxed,
    // so the pacing itself orders nothing that ThreadSanitizer looks at.
    std::atomic<long> refreshes{0};
    constexpr long ticksPerRefresh = 2;
    constexpr long ticksAhead = 8;
    EngineSide engine;
    long randomChanges = 0;

    runTogether(
        [&] {
            PanelScript panel(7);
            for (long i = 0; i < ticks; ++i) {
                while (i > (refreshes.load(std::memory_order_relaxed) + ticksAhead) * ticksPerRefresh)
                    std::this_thread::yield();
                engine.port.status = panel.next();
                // A random change draws a new counter; only the engine raises it.
                const int counterBefore = sharedState.randomEffectCounter.load();
                engine.tick();
                if (sharedState.randomEffect.load() != 0 && sharedState.randomEffectCounter.load() > counterBefore)
                    ++randomChanges;
                loopState.check(brokenLoopState(engine.state));
                produced.check(brokenProducedValues(sharedState));
            }
            engineDone.store(true, std::memory_order_release);
        },
        [&] {
            OperatorModel operatorAtWindow(11, {OperatorAction::Delay, OperatorAction::Effect,
                                                OperatorAction::Reverse, OperatorAction::OutputBox,
                                                OperatorAction::StrobeOnTime, OperatorAction::Stroboscope,
                                                OperatorAction::ClockGenerator, OperatorAction::RandomEffect,
                                                OperatorAction::RandomDelay, OperatorAction::Synchro,
                                                OperatorAction::SyncPulse, OperatorAction::StartStop,
                                                OperatorAction::CounterReset, OperatorAction::DelayRange});
            RefreshModel refresh(sharedState);
            refresh.widgetTime = WidgetDelay(13);
            while (!engineDone.load(std::memory_order_acquire)) {
                const RefreshSeen seen = refresh.run(sharedState);
                refreshes.fetch_add(1, std::memory_order_relaxed);
                refreshed.check(brokenFlash("syncFlash", seen.syncFlash));
                refreshed.check(brokenFlash("stepFlash", seen.stepFlash));
                refreshed.check(outOfRange("effectIndex", seen.effectIndex, 0, builtInEffectCount - 1));
                // About one action in five refreshes, so that a mode lasts long
                // enough for the engine to step in it.
                if (operatorAtWindow.pick(0, 4) == 0)
                    operatorAtWindow.act(sharedState);
            }
        });

    refreshed.check(brokenFlashes(sharedState));
    exercised.check(engine.port.dataWrites > 0, "no data written");
    exercised.check(engine.pacer.strobeSleeps > 0, "no stroboscope on-time");
    exercised.check(randomChanges > 0, "no random change");
    std::printf("free for all: %ld ticks, %ld data writes, %ld on-times, about %ld random changes\n",
                engine.pacer.ticks, engine.port.dataWrites, engine.pacer.strobeSleeps, randomChanges);
    for (const Rule *rule : {&loopState, &produced, &refreshed, &exercised})
        report.add(*rule);
}

// Steps only from sync pulses (clock generator off, synchro and stepping on);
// the window stores each pulse only after it saw the previous one taken, so
// every pulse must make exactly one step: steps == pulses. Meanwhile the window
// refreshes and changes whatever does not decide whether a step is made.
void syncPulses(long pulses, Report &report)
{
    sharedState.reset();
    sharedState.clockGenerator.store(0);
    sharedState.synchro.store(1);
    sharedState.running.store(1);
    sharedState.stroboscope.store(0);

    Rule taken("sync pulses: every pulse taken exactly once (steps == pulses)");
    Rule loopState("sync pulses: hold counters, step position and flashes within range after every tick");

    constexpr auto pulseTakenWithin = std::chrono::seconds(20);
    std::atomic<bool> windowDone{false};
    EngineSide engine;
    engine.pacer.yieldEachTick = true;  // the window has to see each pulse taken
    long stored = 0;
    bool stuck = false;

    runTogether(
        [&] {
            while (!windowDone.load(std::memory_order_acquire)) {
                engine.tick();
                loopState.check(brokenLoopState(engine.state));
                loopState.check(brokenFlashes(sharedState));
            }
        },
        [&] {
            OperatorModel operatorAtWindow(17, {OperatorAction::Delay, OperatorAction::Effect,
                                                OperatorAction::Reverse, OperatorAction::OutputBox,
                                                OperatorAction::RandomEffect, OperatorAction::RandomDelay,
                                                OperatorAction::CounterReset, OperatorAction::DelayRange});
            RefreshModel refresh(sharedState);
            refresh.widgetTime = WidgetDelay(19);
            // Refreshes and acts until the engine has taken the pulse in hand.
            auto untilTaken = [&] {
                const auto deadline = std::chrono::steady_clock::now() + pulseTakenWithin;
                while (sharedState.syncPulse.load() != 0) {
                    if (std::chrono::steady_clock::now() > deadline)
                        return false;
                    refresh.run(sharedState);
                    operatorAtWindow.act(sharedState);
                }
                return true;
            };
            for (; stored < pulses && !stuck; ++stored) {
                stuck = !untilTaken();
                if (!stuck)
                    sharedState.syncPulse.store(1);
            }
            stuck = stuck || !untilTaken();
            windowDone.store(true, std::memory_order_release);
        });

    taken.check(!stuck, "a pulse was not taken within 20 s");
    taken.check(sharedState.stepCounter.load() == stored,
                std::to_string(stored) + " pulses, stepCounter " + std::to_string(sharedState.stepCounter.load()));
    taken.check(engine.port.dataWrites == stored,
                std::to_string(stored) + " pulses, " + std::to_string(engine.port.dataWrites) + " data writes");
    std::printf("sync pulses: %ld pulses in %ld ticks\n", stored, engine.pacer.ticks);
    report.add(taken);
    report.add(loopState);
}

// Effect-key and delay-up presses on the engine side while the window's
// refresh writes the same two variables back: a write-back is a
// compare-and-swap against the value it read, so it never undoes a press. The
// effect index ends at presses mod 19, the delay at presses mod 256.
void keysAgainstWriteBacks(long ticks, Report &report)
{
    sharedState.reset();
    sharedState.delayTicks.store(0);
    sharedState.effectIndex.store(0);

    Rule noPressLost("key presses against refresh write-backs: no press undone");

    std::atomic<bool> engineDone{false};
    EngineSide engine;
    long effectPresses = 0;
    long delayPresses = 0;

    runTogether(
        [&] {
            // Press, release, press the other key, release.
            constexpr unsigned char cycle[] = {KeyCode::Effect, KeyCode::None, KeyCode::DelayUp, KeyCode::None};
            for (long i = 0; i < ticks; ++i) {
                engine.port.status = cycle[i % 4];
                effectPresses += engine.port.status == KeyCode::Effect;
                delayPresses += engine.port.status == KeyCode::DelayUp;
                engine.tick();
            }
            engineDone.store(true, std::memory_order_release);
        },
        [&] {
            RefreshModel refresh(sharedState);
            refresh.widgetTime = WidgetDelay(23);
            while (!engineDone.load(std::memory_order_acquire))
                refresh.run(sharedState);
        });

    const int delayWrap = 256;  // the delay-up key runs 254, 255, 0
    noPressLost.check(sharedState.effectIndex.load() == effectPresses % builtInEffectCount,
                      std::to_string(effectPresses) + " effect presses, effectIndex "
                          + std::to_string(sharedState.effectIndex.load()));
    noPressLost.check(sharedState.delayTicks.load() == delayPresses % delayWrap,
                      std::to_string(delayPresses) + " delay-up presses, delayTicks "
                          + std::to_string(sharedState.delayTicks.load()));
    std::printf("key presses: %ld effect, %ld delay-up in %ld ticks\n", effectPresses, delayPresses,
                engine.pacer.ticks);
    report.add(noPressLost);
}

// The window replaces the effect table while the engine plays from it: 100
// times a second, as an editor that published every change would, then as fast
// as it can. Every tick holds a whole table, never an older one than the tick
// before; every step writes what the tick's table holds; and the window keeps
// no replaced table alive but the one the engine holds.
void tablesPublishedWhilePlaying(long pacedPublishes, long burstPublishes, Report &report)
{
    using namespace NumberedTables;
    sharedState.reset();
    sharedState.effectIndex.store(playedSlot);
    sharedState.effectCount.store(playedSlot + 1);
    sharedState.delayTicks.store(0);

    Rule whole("published tables: every tick holds a whole table, none older than the tick before's");
    Rule stepped("published tables: each step writes the value of the table its tick holds");
    Rule kept("published tables: no replaced table kept but the one the engine holds");
    Rule exercised("published tables: the engine played many of the tables");

    PublishedEffectTable published;
    published.publish(make(0));
    std::atomic<bool> windowDone{false};
    EngineSide engine;
    engine.state.effectSource = &published;
    engine.pacer.yieldEachTick = true;
    long tablesPlayed = 0;
    long steps = 0;

    runTogether(
        [&] {
            long lastNumber = 0;
            while (!windowDone.load(std::memory_order_acquire)) {
                const long writesBefore = engine.port.dataWrites;
                engine.tick();
                const EffectTable &table = *engine.state.effects;
                const long number = numberOf(table);
                whole.check(brokenTable(table));
                whole.check(number >= lastNumber,
                            "table " + std::to_string(number) + " after " + std::to_string(lastNumber));
                tablesPlayed += number != lastNumber;
                lastNumber = number;
                if (engine.port.dataWrites != writesBefore) {
                    ++steps;
                    stepped.check(engine.port.data == stepValueOf(number),
                                  "wrote " + std::to_string(engine.port.data) + " holding table "
                                      + std::to_string(number));
                }
            }
            published.letGo();
        },
        [&] {
            for (long number = 1; number <= pacedPublishes + burstPublishes; ++number) {
                published.publish(make(number));
                kept.check(published.keptTables() <= 1,
                           std::to_string(published.keptTables()) + " replaced tables kept");
                if (number <= pacedPublishes)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            windowDone.store(true, std::memory_order_release);
        });

    exercised.check(tablesPlayed >= 10 && steps > 0,
                    std::to_string(tablesPlayed) + " tables played in " + std::to_string(steps) + " steps");
    std::printf("published tables: %ld published, %ld played in %ld steps and %ld ticks\n",
                pacedPublishes + burstPublishes, tablesPlayed, steps, engine.pacer.ticks);
    for (const Rule *rule : {&whole, &stepped, &kept, &exercised})
        report.add(*rule);
}

void timed(const char *phase, const std::function<void()> &run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%s: %.2f s\n", phase, took.count());
}

}  // namespace

int main(int argc, char **argv)
{
    const long percent = argc > 1 ? std::atol(argv[1]) : 100;
    if (percent <= 0) {
        std::fprintf(stderr, "usage: %s [percent of the default run length]\n", argv[0]);
        return 2;
    }
    auto scaled = [percent](long count) { return count * percent / 100; };

    Report report;
    timed("free for all", [&] { freeForAll(scaled(300000), report); });
    timed("sync pulses", [&] { syncPulses(scaled(30000), report); });
    timed("key presses", [&] { keysAgainstWriteBacks(scaled(100000), report); });
    timed("published tables", [&] { tablesPublishedWhilePlaying(scaled(200), scaled(500), report); });
    return report.finish();
}
