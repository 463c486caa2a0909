// The tick loop: stepping, stroboscope, sync pulses, random changes, and the
// values that only an edited settings file can produce.

#include "enginerun.h"

#include "engine/keyholds.h"

#include <QtTest>

#include <climits>

namespace {

QList<int> everyNthFrom(int first, int period, int last)
{
    QList<int> ticks;
    for (int tick = first; tick <= last; tick += period)
        ticks.append(tick);
    return ticks;
}

}

class TestEngineTick : public QObject
{
    Q_OBJECT

private slots:
    void tickAccessOrder();
    void clockStepPeriod_data();
    void clockStepPeriod();
    void stepValues_data();
    void stepValues();
    void effectChangeKeepsPosition_data();
    void effectChangeKeepsPosition();
    void generatedEffectMirrorsUnmasked();
    void randomStrobePhaseKeptAcrossEffectChanges();
    void stoppedFreezesCountdown();
    void clockOffThenOn();

    void stroboscope_data();
    void stroboscope();
    void stroboscopeRereadsAfterOnTime();

    void syncPulseStepsInSameTick();
    void syncPulseDroppedWhileSynchroOff();
    void syncPulseWhileStopped();
    void syncPulseDuringOnTimeNotLost();
    void syncStepRestartsCountdown();

    void randomChangeDraws_data();
    void randomChangeDraws();
    void randomChangeSequence();
    void randomChangeCountdown();
    void randomEffectOffClearsCounter();

    void randomDelayGivesUp_data();
    void randomDelayGivesUp();
    void randomDelayRereadsBounds();
    void randomDelayAttemptLimit();
    void randomDelayNarrowRangeEnds();

    void effectIndexOutsideTable_data();
    void effectIndexOutsideTable();
    void unusualDirection_data();
    void unusualDirection();
    void negativeDelay();
    void extremeDelayAtRandomChange_data();
    void extremeDelayAtRandomChange();
    void negativeStrobeDelay();

    void keyHeldFromThePage_data();
    void keyHeldFromThePage();
};

void TestEngineTick::tickAccessOrder()
{
    EngineRun run;
    run.shared.running.store(0);
    run.tick();
    // Status read, three indicator read-modify-writes (reverse, random effect,
    // synchro: all off, so their bits are set), the sleep, sync-pulse lamp off.
    const QList<PortEvent> expected{
        readOf(PortRegister::Status, 127),
        readOf(PortRegister::Control, 0), writeOf(PortRegister::Control, 1),
        readOf(PortRegister::Control, 1), writeOf(PortRegister::Control, 3),
        readOf(PortRegister::Control, 3), writeOf(PortRegister::Control, 11),
        tickSleep(),
        readOf(PortRegister::Control, 11), writeOf(PortRegister::Control, 11),
    };
    QCOMPARE(run.port.events, expected);
}

void TestEngineTick::clockStepPeriod_data()
{
    QTest::addColumn<int>("delay");
    QTest::newRow("0: every tick") << 0;
    QTest::newRow("1") << 1;
    QTest::newRow("5") << 5;
    QTest::newRow("22: default") << 22;
}

void TestEngineTick::clockStepPeriod()
{
    QFETCH(int, delay);
    EngineRun run;
    run.shared.delayTicks.store(delay);
    const int ticks = 4 * (delay + 1) + 2;
    // The first step in the second tick, then one every delay + 1 ticks.
    QCOMPARE(run.ticksWritingData(ticks), everyNthFrom(2, delay + 1, ticks));
    QCOMPARE(run.shared.stepCounter.load(), int(everyNthFrom(2, delay + 1, ticks).size()));
    QCOMPARE(run.shared.stepFlash.load(), 2);
    QCOMPARE(run.pacer.starts, 0);  // starting the pacer is the run's business, not the tick's
}

void TestEngineTick::stepValues_data()
{
    QTest::addColumn<int>("effect");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("outMask");
    QTest::addColumn<QList<int>>("written");

    QTest::newRow("running light forward")
        << 0 << 1 << 255 << QList<int>{1, 2, 4, 8, 16, 32, 64, 128, 1, 2};
    QTest::newRow("running light reverse")
        << 0 << -1 << 255 << QList<int>{128, 64, 32, 16, 8, 4, 2, 1, 128, 64};
    QTest::newRow("two steps") << 18 << 1 << 255 << QList<int>{255, 243, 255, 243};
    QTest::newRow("mask") << 1 << 1 << 0x0F << QList<int>{14, 13, 11, 7, 15, 15};
    QTest::newRow("mask 0") << 17 << 1 << 0 << QList<int>{0, 0, 0};
}

void TestEngineTick::stepValues()
{
    QFETCH(int, effect);
    QFETCH(int, direction);
    QFETCH(int, outMask);
    QFETCH(QList<int>, written);

    EngineRun run;
    run.shared.delayTicks.store(0);
    run.shared.effectIndex.store(effect);
    run.shared.direction.store(direction);
    run.shared.outMask.store(outMask);
    run.tick();  // the first tick makes no step
    for (qsizetype i = 0; i < written.size(); ++i) {
        run.tick();
        QCOMPARE(run.shared.outputByte.load(), written.at(i));
    }
    QCOMPARE(run.dataWrites(), written);
}

void TestEngineTick::effectChangeKeepsPosition_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QList<int>>("written");

    // Six steps of the running light reach position 6; effect 9 has 4 steps.
    QTest::newRow("forward wraps to step 1") << 1 << QList<int>{17, 34, 68};
    QTest::newRow("reverse reads dark beyond the count") << -1 << QList<int>{0, 136, 68};
}

void TestEngineTick::effectChangeKeepsPosition()
{
    QFETCH(int, direction);
    QFETCH(QList<int>, written);

    EngineRun run;
    run.shared.delayTicks.store(0);
    for (int i = 0; i < 7; ++i)
        run.tick();
    QCOMPARE(run.shared.outputByte.load(), 32);  // position 6
    run.shared.effectIndex.store(9);
    run.shared.direction.store(direction);
    for (int i = 0; i < 3; ++i)
        run.tick();
    QCOMPARE(run.dataWrites().mid(6), written);
}

void TestEngineTick::generatedEffectMirrorsUnmasked()
{
    EngineRun run;
    run.shared.delayTicks.store(0);
    run.shared.effectIndex.store(7);
    run.shared.outMask.store(0);
    EngineRandom expected;
    GeneratorState expectedGenerators;
    run.tick();
    for (int i = 0; i < 20; ++i) {
        run.tick();
        const int lamp = drawLamp(expectedGenerators, expected, builtInEffectTable);
        QCOMPARE(run.shared.outputByte.load(), lamp);
        QCOMPARE(run.port.data, 0);
    }
}

void TestEngineTick::randomStrobePhaseKeptAcrossEffectChanges()
{
    EngineRun run;
    run.shared.delayTicks.store(0);
    run.shared.effectIndex.store(8);
    run.tick();
    run.tick();  // effect 8, step 1: a lamp
    QCOMPARE(int(run.state.generators.strobeToggle), 1);
    run.shared.effectIndex.store(0);
    run.tick();
    run.tick();
    QCOMPARE(int(run.state.generators.strobeToggle), 1);
    run.shared.effectIndex.store(8);
    run.tick();  // continues with the dark step
    QCOMPARE(int(run.state.generators.strobeToggle), 0);
    QCOMPARE(run.shared.outputByte.load(), 0);
    QCOMPARE(run.port.data, 0);
}

void TestEngineTick::stoppedFreezesCountdown()
{
    EngineRun run;
    run.shared.delayTicks.store(3);
    QCOMPARE(run.ticksWritingData(2), QList<int>{2});
    run.shared.running.store(0);
    QCOMPARE(run.ticksWritingData(50), QList<int>{});
    QCOMPARE(run.state.tickCountdown, 3);
    run.shared.running.store(1);
    QCOMPARE(run.ticksWritingData(5), QList<int>{4});
}

void TestEngineTick::clockOffThenOn()
{
    EngineRun run;
    run.shared.delayTicks.store(3);
    run.shared.clockGenerator.store(0);
    QCOMPARE(run.ticksWritingData(100), QList<int>{});
    QVERIFY(run.state.tickCountdown <= 0);
    run.shared.clockGenerator.store(1);
    QCOMPARE(run.ticksWritingData(5), (QList<int>{1, 5}));
}

void TestEngineTick::stroboscope_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("strobeMs");
    QTest::addColumn<bool>("darkPhase");
    QTest::addColumn<int>("countdown");

    QTest::newRow("22 ticks, 10 ms") << 22 << 10 << true << 21;
    QTest::newRow("5 ticks, 25 ms") << 5 << 25 << true << 3;
    QTest::newRow("1 tick, 10 ms: no dark") << 1 << 10 << false << 1;
    QTest::newRow("0 ticks, 10 ms: no dark") << 0 << 10 << false << 0;
    QTest::newRow("3 ticks, 30 ms: no dark") << 3 << 30 << false << 3;
    QTest::newRow("3 ticks, 29 ms") << 3 << 29 << true << 1;
}

void TestEngineTick::stroboscope()
{
    QFETCH(int, delay);
    QFETCH(int, strobeMs);
    QFETCH(bool, darkPhase);
    QFETCH(int, countdown);

    EngineRun run;
    run.shared.stroboscope.store(1);
    run.shared.delayTicks.store(delay);
    run.shared.strobeDelayMs.store(strobeMs);
    run.tick();
    run.port.events.clear();
    run.tick();  // the step

    QList<PortEvent> stepPart{writeOf(PortRegister::Data, 1)};
    if (darkPhase)
        stepPart << strobeSleep(strobeMs) << writeOf(PortRegister::Data, 0);
    stepPart << tickSleep();
    const QList<PortEvent> tail = run.port.events.mid(7, stepPart.size());
    QCOMPARE(tail, stepPart);
    QCOMPARE(run.shared.outputByte.load(), darkPhase ? 0 : 1);
    QCOMPARE(run.state.tickCountdown, countdown);
    // The next step comes after the shortened countdown.
    QCOMPARE(run.ticksWritingData(countdown + 1), QList<int>{countdown + 1});
}

void TestEngineTick::stroboscopeRereadsAfterOnTime()
{
    EngineRun run;
    run.shared.stroboscope.store(1);
    run.shared.delayTicks.store(22);
    run.pacer.duringStrobe = [&run] {
        run.shared.delayTicks.store(50);
        run.shared.strobeDelayMs.store(40);
    };
    run.tick();
    run.tick();
    QCOMPARE(run.state.tickCountdown, 50 - 4);
}

void TestEngineTick::syncPulseStepsInSameTick()
{
    EngineRun run;
    run.shared.clockGenerator.store(0);
    run.shared.synchro.store(1);
    run.tick();
    run.port.events.clear();
    run.shared.syncPulse.store(1);
    run.tick();
    QCOMPARE(run.shared.syncPulse.load(), 0);
    QCOMPARE(run.shared.syncFlash.load(), 5);
    QCOMPARE(run.shared.stepFlash.load(), 5);
    QCOMPARE(run.dataWrites(), QList<int>{1});
    // The sync-pulse lamp goes on right after the status read and off after the sleep.
    QCOMPARE(run.port.events.mid(1, 2),
             (QList<PortEvent>{readOf(PortRegister::Control, 3), writeOf(PortRegister::Control, 7)}));
    QCOMPARE(run.port.events.mid(run.port.events.size() - 3),
             (QList<PortEvent>{tickSleep(), readOf(PortRegister::Control, 7),
                               writeOf(PortRegister::Control, 3)}));
    // Taken once: no step in the next tick.
    QCOMPARE(run.ticksWritingData(3), QList<int>{});
}

void TestEngineTick::syncPulseDroppedWhileSynchroOff()
{
    EngineRun run;
    run.shared.clockGenerator.store(0);
    run.shared.syncPulse.store(1);
    run.tick();
    QCOMPARE(run.shared.syncPulse.load(), 0);
    QCOMPARE(run.shared.syncFlash.load(), 0);
    for (int control : run.port.writesTo(PortRegister::Control))
        QCOMPARE(control & 0x04, 0);  // the sync-pulse lamp stayed off
    run.shared.synchro.store(1);
    QCOMPARE(run.ticksWritingData(3), QList<int>{});
}

void TestEngineTick::syncPulseWhileStopped()
{
    EngineRun run;
    run.shared.running.store(0);
    run.shared.synchro.store(1);
    run.shared.syncPulse.store(1);
    run.tick();
    QCOMPARE(run.shared.syncPulse.load(), 0);
    QCOMPARE(run.shared.syncFlash.load(), 5);
    QCOMPARE(run.port.writesTo(PortRegister::Control).first() & 0x04, 0x04);
    QCOMPARE(run.dataWrites(), QList<int>{});
    QCOMPARE(run.state.tickCountdown, 1);
}

void TestEngineTick::syncPulseDuringOnTimeNotLost()
{
    EngineRun run;
    run.shared.clockGenerator.store(0);
    run.shared.synchro.store(1);
    run.shared.stroboscope.store(1);
    run.shared.delayTicks.store(22);
    run.pacer.duringStrobe = [&run] { run.shared.syncPulse.store(1); };
    run.shared.syncPulse.store(1);
    QCOMPARE(run.ticksWritingData(1), QList<int>{1});  // step, on-time (pulse stored), dark
    QCOMPARE(run.shared.syncPulse.load(), 1);
    run.pacer.duringStrobe = nullptr;
    run.tick();
    QCOMPARE(run.shared.syncPulse.load(), 0);
    QCOMPARE(run.dataWrites(), (QList<int>{1, 0, 2, 0}));
}

void TestEngineTick::syncStepRestartsCountdown()
{
    EngineRun run;
    run.shared.delayTicks.store(5);
    run.shared.synchro.store(1);
    QCOMPARE(run.ticksWritingData(4), QList<int>{2});
    run.shared.syncPulse.store(1);
    // Tick 5 steps on the pulse; the clock then counts 6 ticks from there.
    QCOMPARE(run.ticksWritingData(14), (QList<int>{1, 7, 13}));
}

void TestEngineTick::randomChangeDraws_data()
{
    QTest::addColumn<int>("effect");
    QTest::addColumn<int>("randomDelay");
    QTest::addColumn<int>("minDelay");
    QTest::addColumn<int>("maxDelay");

    QTest::newRow("table effect, fixed delay") << 0 << 0 << 0 << 999;
    QTest::newRow("generated effect draws first") << 7 << 0 << 0 << 999;
    QTest::newRow("random delay, wide range") << 0 << 1 << 0 << 32768;
    QTest::newRow("random delay, narrow range") << 6 << 1 << 100 << 400;
}

void TestEngineTick::randomChangeDraws()
{
    QFETCH(int, effect);
    QFETCH(int, randomDelay);
    QFETCH(int, minDelay);
    QFETCH(int, maxDelay);

    EngineRun run;
    run.shared.delayTicks.store(0);
    run.shared.effectIndex.store(effect);
    run.shared.randomEffect.store(1);
    run.shared.randomDelay.store(randomDelay);
    run.shared.minRandomDelay.store(minDelay);
    run.shared.maxRandomDelay.store(maxDelay);
    run.tick();
    run.tick();  // the first step: the counter is 0, so it changes at once

    // The same draws from a second source: generator, delay attempts, counter, effect.
    EngineRandom expected;
    if (isGeneratedEffect(effect))
        expected.next();
    int delay = 0;
    if (randomDelay) {
        do
            delay = expected.next() + 1;
        while (delay < minDelay || delay > maxDelay);
    }
    const int counter = expected.next() / 2 / (delay + 1);
    const int newEffect = expected.next() / 2032;

    QCOMPARE(run.shared.delayTicks.load(), delay);
    QCOMPARE(run.shared.randomEffectCounter.load(), counter);
    QCOMPARE(run.shared.effectIndex.load(), newEffect);
    QCOMPARE(run.shared.direction.load(), -1);
    QCOMPARE(run.printed(), QStringLiteral("rec=%1 efect=%2 ").arg(counter).arg(newEffect).toLatin1());
    QCOMPARE(run.state.random.next(), expected.next());
}

void TestEngineTick::randomChangeSequence()
{
    // A change at every step: 500 changes against a second source seeded alike.
    EngineRun run;
    run.shared.delayTicks.store(3);
    run.shared.randomEffect.store(1);
    run.state.tickCountdown = 0;
    EngineRandom expected;
    GeneratorState expectedGenerators;
    QByteArray expectedLines;
    int largestEffect = 0;
    for (int change = 0; change < 500; ++change) {
        run.shared.randomEffectCounter.store(0);
        run.shared.delayTicks.store(3);
        run.state.tickCountdown = 0;
        const int playing = run.shared.effectIndex.load();
        run.tick();
        // A generated effect's step draws before the change.
        if (isGeneratedEffect(playing))
            generateStep(playing, expectedGenerators, expected, builtInEffectTable, 255);
        const int counter = expected.next() / 2 / 4;
        const int effect = expected.next() / 2032;
        QCOMPARE(run.shared.randomEffectCounter.load(), counter);
        QCOMPARE(run.shared.effectIndex.load(), effect);
        expectedLines += QStringLiteral("rec=%1 efect=%2 ").arg(counter).arg(effect).toLatin1();
        largestEffect = qMax(largestEffect, effect);
    }
    QCOMPARE(run.printed(), expectedLines);
    QVERIFY(largestEffect <= 16);
}

void TestEngineTick::randomChangeCountdown()
{
    EngineRun run;
    run.shared.delayTicks.store(0);
    run.shared.randomEffect.store(1);
    run.shared.randomEffectCounter.store(2);
    run.tick();
    QList<int> counters;
    for (int i = 0; i < 3; ++i) {
        run.tick();
        counters.append(run.shared.randomEffectCounter.load());
    }
    QCOMPARE(counters.mid(0, 2), (QList<int>{1, 0}));
    // The third step finds 0 and changes: a new counter, the direction reversed, one line.
    EngineRandom expected;
    const int counter = expected.next() / 2;
    QCOMPARE(counters.at(2), counter);
    QCOMPARE(run.shared.direction.load(), -1);
    QCOMPARE(run.printed().count("rec="), 1);

    // Every change reverses the direction again.
    run.shared.randomEffectCounter.store(0);
    run.tick();
    QCOMPARE(run.shared.direction.load(), 1);
    QCOMPARE(run.printed().count("rec="), 2);
}

void TestEngineTick::randomEffectOffClearsCounter()
{
    EngineRun run;
    run.shared.delayTicks.store(0);
    run.shared.randomDelay.store(1);
    run.shared.randomEffectCounter.store(40);
    run.tick();
    run.tick();
    QCOMPARE(run.shared.randomEffectCounter.load(), 0);
    QCOMPARE(run.shared.delayTicks.load(), 0);  // random delay only at random changes
    QCOMPARE(run.printed(), QByteArray());
}

void TestEngineTick::randomDelayGivesUp_data()
{
    QTest::addColumn<int>("minDelay");
    QTest::addColumn<int>("maxDelay");

    QTest::newRow("maximum 0") << 0 << 0;
    QTest::newRow("maximum negative") << -10 << -5;
    QTest::newRow("minimum above maximum") << 500 << 400;
    QTest::newRow("minimum above the largest draw") << 32769 << 40000;
    QTest::newRow("extremes") << INT_MAX << INT_MIN;
}

void TestEngineTick::randomDelayGivesUp()
{
    QFETCH(int, minDelay);
    QFETCH(int, maxDelay);

    SharedState shared;
    shared.delayTicks.store(17);
    shared.minRandomDelay.store(minDelay);
    shared.maxRandomDelay.store(maxDelay);
    ScriptedRandom random;
    QCOMPARE(drawRandomDelay(shared, random, randomDelayMaxAttempts), false);
    QCOMPARE(shared.delayTicks.load(), 17);
    QCOMPARE(random.drawsTaken, 0);

    // Within the engine: the change goes on with the old delay, without hanging.
    EngineRun run;
    run.shared.delayTicks.store(17);
    run.shared.randomEffect.store(1);
    run.shared.randomDelay.store(1);
    run.shared.minRandomDelay.store(minDelay);
    run.shared.maxRandomDelay.store(maxDelay);
    run.tick();
    run.tick();
    EngineRandom expected;
    QCOMPARE(run.shared.delayTicks.load(), 17);
    QCOMPARE(run.shared.randomEffectCounter.load(), expected.next() / 2 / 18);
}

void TestEngineTick::randomDelayRereadsBounds()
{
    SharedState shared;
    shared.delayTicks.store(17);
    shared.minRandomDelay.store(100);
    shared.maxRandomDelay.store(200);
    ScriptedRandom random({5000, 6000, 7000});
    QList<int> stored;
    random.afterDraw = [&shared](int drawNumber) {
        if (drawNumber == 2)
            shared.maxRandomDelay.store(0);  // the window empties the range
    };
    QCOMPARE(drawRandomDelay(shared, random, randomDelayMaxAttempts), false);
    QCOMPARE(random.drawsTaken, 2);
    QCOMPARE(shared.delayTicks.load(), 17);

    // And a range that becomes admissible ends the draw at once.
    shared.maxRandomDelay.store(200);
    ScriptedRandom widening({5000, 6000, 7000});
    widening.afterDraw = [&shared](int) { shared.maxRandomDelay.store(32768); };
    QCOMPARE(drawRandomDelay(shared, widening, randomDelayMaxAttempts), true);
    QCOMPARE(widening.drawsTaken, 1);
    QCOMPARE(shared.delayTicks.load(), 5001);
}

void TestEngineTick::randomDelayAttemptLimit()
{
    SharedState shared;
    shared.delayTicks.store(17);
    shared.minRandomDelay.store(5);
    shared.maxRandomDelay.store(5);
    ScriptedRandom random;  // always 0: delay 1, never within 5..5
    QList<int> delaysSeen;
    random.afterDraw = [&](int) { delaysSeen.append(shared.delayTicks.load()); };
    QCOMPARE(drawRandomDelay(shared, random, 50), false);
    QCOMPARE(random.drawsTaken, 50);
    QCOMPARE(shared.delayTicks.load(), 17);
    // Each attempt stored its value: the draw before it had left 1 there.
    QCOMPARE(delaysSeen.mid(1, 2), (QList<int>{1, 1}));
}

void TestEngineTick::randomDelayNarrowRangeEnds()
{
    SharedState shared;
    shared.minRandomDelay.store(1000);
    shared.maxRandomDelay.store(1000);
    EngineRandom random;
    QCOMPARE(drawRandomDelay(shared, random, randomDelayMaxAttempts), true);
    QCOMPARE(shared.delayTicks.load(), 1000);
}

void TestEngineTick::effectIndexOutsideTable_data()
{
    QTest::addColumn<int>("effect");
    QTest::addColumn<int>("direction");

    QTest::newRow("-1 forward") << -1 << 1;
    QTest::newRow("-1 reverse") << -1 << -1;
    QTest::newRow("19 forward") << 19 << 1;
    QTest::newRow("255 reverse") << 255 << -1;
    QTest::newRow("256 forward") << 256 << 1;
    QTest::newRow("INT_MIN reverse") << INT_MIN << -1;
    QTest::newRow("INT_MAX forward") << INT_MAX << 1;
}

void TestEngineTick::effectIndexOutsideTable()
{
    QFETCH(int, effect);
    QFETCH(int, direction);

    EngineRun run;
    run.shared.delayTicks.store(0);
    run.shared.direction.store(direction);
    for (int i = 0; i < 4; ++i)
        run.tick();  // position 3 of the running light
    run.shared.effectIndex.store(effect);
    for (int i = 0; i < 300; ++i) {
        run.tick();
        QVERIFY2(run.state.stepPosition >= 0 && run.state.stepPosition <= 255,
                 qPrintable(QString::number(run.state.stepPosition)));
        QCOMPARE(run.shared.outputByte.load(), 0);
        QCOMPARE(run.port.data, 0);
    }
    // The generators did not run: no draw was taken.
    QCOMPARE(run.state.random.next(), EngineRandom().next());
}

void TestEngineTick::unusualDirection_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QList<int>>("written");
    QTest::addColumn<bool>("reverseLamp");
    QTest::addColumn<int>("afterRandomChange");

    QTest::newRow("0 walks forward") << 0 << QList<int>{1, 2, 4} << false << -1;
    QTest::newRow("7 walks forward") << 7 << QList<int>{1, 2, 4} << false << -1;
    QTest::newRow("-7 walks back") << -7 << QList<int>{128, 64, 32} << true << 1;
    QTest::newRow("INT_MIN walks back") << INT_MIN << QList<int>{128, 64, 32} << true << 1;
    QTest::newRow("INT_MAX walks forward") << INT_MAX << QList<int>{1, 2, 4} << false << -1;
}

void TestEngineTick::unusualDirection()
{
    QFETCH(int, direction);
    QFETCH(QList<int>, written);
    QFETCH(bool, reverseLamp);
    QFETCH(int, afterRandomChange);

    EngineRun run;
    run.shared.delayTicks.store(0);
    run.shared.direction.store(direction);
    for (int i = 0; i < 4; ++i)
        run.tick();
    QCOMPARE(run.dataWrites(), written);
    // Reverse lamp (line 1, inverted at the pin): bit 0 clear while lit.
    QCOMPARE((run.port.control & 0x01) == 0, reverseLamp);

    run.shared.direction.store(direction);
    run.shared.randomEffect.store(1);
    run.tick();
    QCOMPARE(run.shared.direction.load(), afterRandomChange);
}

void TestEngineTick::negativeDelay()
{
    EngineRun run;
    run.shared.delayTicks.store(-5);
    QCOMPARE(run.ticksWritingData(5), (QList<int>{2, 3, 4, 5}));
    QCOMPARE(run.state.tickCountdown, 0);

    // With the stroboscope: -5 counts as 0, not greater than 10 / 10: no dark phase.
    run.shared.stroboscope.store(1);
    run.port.events.clear();
    run.tick();
    QCOMPARE(run.dataWrites().size(), 1);
}

void TestEngineTick::extremeDelayAtRandomChange_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("divisor");

    QTest::newRow("INT_MAX") << INT_MAX << 0;  // 0: the counter is 0
    QTest::newRow("INT_MIN counts as 0") << INT_MIN << 1;
    QTest::newRow("-1 counts as 0") << -1 << 1;
}

void TestEngineTick::extremeDelayAtRandomChange()
{
    QFETCH(int, delay);
    QFETCH(int, divisor);

    EngineRun run;
    run.shared.delayTicks.store(delay);
    run.shared.randomEffect.store(1);
    run.state.tickCountdown = 0;
    run.tick();  // steps at once: countdown 0
    EngineRandom expected;
    const int counterDraw = expected.next() / 2;
    QCOMPARE(run.shared.randomEffectCounter.load(), divisor ? counterDraw / divisor : 0);
}

void TestEngineTick::negativeStrobeDelay()
{
    EngineRun run;
    run.shared.stroboscope.store(1);
    run.shared.delayTicks.store(5);
    run.shared.strobeDelayMs.store(-30);
    run.tick();
    run.tick();
    QVERIFY(run.port.events.contains(strobeSleep(0)));
    QCOMPARE(run.dataWrites(), (QList<int>{1, 0}));
    QCOMPARE(run.state.tickCountdown, 5);
}

// A key held through the shared state (the remote page) is read where the
// port's status is: its press and its long press act as the panel's, a key
// on the port's own lines wins, and anything but a key code does nothing.
void TestEngineTick::keyHeldFromThePage_data()
{
    QTest::addColumn<int>("portStatus");
    QTest::addColumn<int>("heldKey");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("effectIndex");
    QTest::addColumn<int>("randomEffect");
    QTest::addColumn<int>("direction");
    QTest::newRow("effect press") << int(KeyCode::None) << int(KeyCode::Effect) << 1 << 1 << 0 << 1;
    QTest::newRow("effect held: one press") << int(KeyCode::None) << int(KeyCode::Effect) << 20 << 1 << 0 << 1;
    QTest::newRow("effect long press") << int(KeyCode::None) << int(KeyCode::Effect)
                                       << KeyHold::randomEffectToggleTick << 1 << 1 << 1;
    QTest::newRow("reverse press") << int(KeyCode::None) << int(KeyCode::Reverse) << 3 << 0 << 0 << -1;
    QTest::newRow("port key wins") << int(KeyCode::Reverse) << int(KeyCode::Effect) << 3 << 0 << 0 << -1;
    QTest::newRow("no key code") << int(KeyCode::None) << 5 << 3 << 0 << 0 << 1;
    QTest::newRow("out of byte range") << int(KeyCode::None) << 255 + 256 << 3 << 0 << 0 << 1;
}

void TestEngineTick::keyHeldFromThePage()
{
    QFETCH(int, portStatus);
    QFETCH(int, heldKey);
    QFETCH(int, ticks);
    QFETCH(int, effectIndex);
    QFETCH(int, randomEffect);
    QFETCH(int, direction);

    EngineRun run;
    run.shared.running.store(0);
    run.port.status = static_cast<unsigned char>(portStatus);
    run.shared.heldKey.store(heldKey);
    for (int tick = 0; tick < ticks; ++tick)
        run.tick();
    QCOMPARE(run.shared.effectIndex.load(), effectIndex);
    QCOMPARE(run.shared.randomEffect.load(), randomEffect);
    QCOMPARE(run.shared.direction.load(), direction);
}

QTEST_GUILESS_MAIN(TestEngineTick)
#include "tst_enginetick.moc"
