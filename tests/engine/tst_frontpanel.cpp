// The five front-panel keys, driven through whole ticks with the status byte
// held at a key code.

#include "enginerun.h"

#include <QtTest>

#include <climits>

namespace {

using SharedMember = SharedInt SharedState::*;

// Turns the variable name of a data row into a pointer to member, so one test body can watch
// different fields of the shared state. A name that is not listed ends the program through qFatal,
// so nothing has to be returned after it. A row that watches another field needs its name added
// here.
SharedMember memberNamed(const QByteArray &name)
{
    if (name == "direction") return &SharedState::direction;
    if (name == "delayTicks") return &SharedState::delayTicks;
    if (name == "randomDelay") return &SharedState::randomDelay;
    if (name == "synchro") return &SharedState::synchro;
    if (name == "randomEffect") return &SharedState::randomEffect;
    if (name == "effectIndex") return &SharedState::effectIndex;
    qFatal("unknown shared variable %s", name.constData());
}

// A run with stepping paused, so only the keys change anything.
struct KeyRun : EngineRun
{
    KeyRun() { shared.running.store(0); }

    // The status byte stays as set after the call, so two calls in a row change from one code to
    // the next with no idle tick between them. A release has to be a call of its own with the
    // no-key code.
    void hold(unsigned char status, int ticks)
    {
        port.status = status;
        for (int i = 0; i < ticks; ++i)
            tick();
    }
};

}

// Qt Test runs a slot that has a namesake ending in _data once per row of that function. Every run
// builds its own engine state, so no press carries over from one row to the next. Tick numbers
// count from 1, the tick in which the key first appears.
class TestFrontPanel : public QObject
{
    Q_OBJECT

private slots:
    void holdThresholds_data();
    void holdThresholds();
    void pressSequences_data();
    void pressSequences();
    void reverseOncePerPress();
    void delayUpFeedback_data();
    void delayUpFeedback();
    void delayResetPress();
    void syncKey_data();
    void syncKey();
    void effectKey_data();
    void effectKey();
    void effectKeyPositionForNextStep_data();
    void effectKeyPositionForNextStep();
};

void TestFrontPanel::holdThresholds_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("variable");
    // Must differ from what the key's action stores, or the action leaves no trace: the
    // delay-reset rows hold 9 because the press sets 0.
    QTest::addColumn<int>("heldValue");  // stored before every tick
    QTest::addColumn<int>("randomEffect");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QList<int>>("changedAt");

    QList<int> delayUpTicks{1};
    for (int tick = 34; tick <= 40; ++tick)
        delayUpTicks.append(tick);

    // The key codes in these rows differ from the idle 127 in one bit each: 63 lacks bit 6, 95 bit
    // 5, 111 bit 4 and 119 bit 3, while 255 adds bit 7.
    QTest::newRow("reverse: once per press") << 63 << QByteArray("direction") << 1 << 0 << 50
                                             << QList<int>{1};
    QTest::newRow("delay-up: press, then every tick from the 34th")
        << 95 << QByteArray("delayTicks") << 22 << 0 << 40 << delayUpTicks;
    QTest::newRow("delay-reset, random effect on: random delay at 129, every 128")
        << 111 << QByteArray("randomDelay") << 0 << 1 << 400 << QList<int>{129, 257, 385};
    // Random effect decides what a long hold of this key does. While it is off the delay is
    // cleared again every 256 ticks (1, 257, 513); while it is on the next row expects no clearing
    // after the press.
    QTest::newRow("delay-reset, random effect off: delay 0 at 1, 257, 513")
        << 111 << QByteArray("delayTicks") << 9 << 0 << 520 << QList<int>{1, 257, 513};
    QTest::newRow("delay-reset, random effect on: delay 0 at the press only")
        << 111 << QByteArray("delayTicks") << 9 << 1 << 520 << QList<int>{1};
    QTest::newRow("sync: synchro at 202, every 201")
        << 119 << QByteArray("synchro") << 0 << 0 << 610 << QList<int>{202, 403, 604};
    QTest::newRow("effect: next effect at the press only")
        << 255 << QByteArray("effectIndex") << 3 << 0 << 300 << QList<int>{1};
    QTest::newRow("effect: random effect at 130, every 129")
        << 255 << QByteArray("randomEffect") << 0 << 0 << 400 << QList<int>{130, 259, 388};
}

void TestFrontPanel::holdThresholds()
{
    QFETCH(int, key);
    QFETCH(QByteArray, variable);
    QFETCH(int, heldValue);
    QFETCH(int, randomEffect);
    QFETCH(int, ticks);
    QFETCH(QList<int>, changedAt);

    KeyRun run;
    // Refers to the field inside run itself, so the stores and loads below work on the same
    // variable as the engine's ticks.
    SharedInt &watched = run.shared.*memberNamed(variable);
    run.port.status = static_cast<unsigned char>(key);
    QList<int> changes;
    for (int tick = 1; tick <= ticks; ++tick) {
        // Putting the value back before every tick makes each action show by itself. A toggle
        // would otherwise stay changed and be counted again on every later tick.
        watched.store(heldValue);
        // In the randomEffect row this is the watched variable, and heldValue governs it. In the
        // other rows it is renewed every tick, because the held effect key would switch it on at
        // tick 130.
        if (variable != "randomEffect")
            run.shared.randomEffect.store(randomEffect);
        run.tick();
        if (watched.load() != heldValue)
            changes.append(tick);
    }
    QCOMPARE(changes, changedAt);
}

void TestFrontPanel::pressSequences_data()
{
    QTest::addColumn<QList<int>>("statusAndTicks");  // status, ticks, status, ticks, ...
    QTest::addColumn<int>("effectIndex");
    QTest::addColumn<int>("randomEffect");
    QTest::addColumn<int>("direction");

    QTest::newRow("held 129 ticks: no toggle yet") << QList<int>{255, 129} << 1 << 0 << 1;
    QTest::newRow("held 130 ticks: toggle") << QList<int>{255, 130} << 1 << 1 << 1;
    // Effect and reverse keys together (Busy and Ack low): no key code, no
    // action, no clearing; the effect press then continues its count.
    QTest::newRow("two keys do nothing and clear nothing")
        << QList<int>{255, 100, 191, 50, 255, 30} << 1 << 1 << 1;
    // 127 & ~7 is 120, which is neither the idle code nor a key code. The press is therefore
    // paused, not ended: 100 + 30 = 130 counted ticks reach the toggle, and the effect index stays
    // at 1.
    QTest::newRow("unused bits reading 0: no key either")
        << QList<int>{255, 100, 127 & ~7, 50, 255, 30} << 1 << 1 << 1;
    // The release restarts the count. The second hold is a new press, which takes the index from 1
    // to 2, and its 129 ticks stop one short of the toggle.
    QTest::newRow("one tick of 127 ends the press")
        << QList<int>{255, 100, 127, 1, 255, 129} << 2 << 0 << 1;
    // Three presses take the direction from 1 to -1, 1 and -1; a hold of three ticks counts once.
    QTest::newRow("reverse after a release acts again")
        << QList<int>{63, 3, 127, 1, 63, 3, 127, 1, 63, 1} << 0 << 0 << -1;
}

void TestFrontPanel::pressSequences()
{
    QFETCH(QList<int>, statusAndTicks);
    QFETCH(int, effectIndex);
    QFETCH(int, randomEffect);
    QFETCH(int, direction);

    KeyRun run;
    // All pairs run on the same engine, so the hold counts carry over from one pair to the next.
    // The bound i + 1 skips a last status that has no tick count.
    for (qsizetype i = 0; i + 1 < statusAndTicks.size(); i += 2)
        run.hold(static_cast<unsigned char>(statusAndTicks.at(i)), statusAndTicks.at(i + 1));
    QCOMPARE(run.shared.effectIndex.load(), effectIndex);
    QCOMPARE(run.shared.randomEffect.load(), randomEffect);
    QCOMPARE(run.shared.direction.load(), direction);
}

void TestFrontPanel::reverseOncePerPress()
{
    KeyRun run;
    run.hold(KeyCode::Reverse, 20);
    QCOMPARE(run.shared.direction.load(), -1);
    // The indicator of the same tick already shows it (line 1 high: bit 0 clear).
    QCOMPARE(run.port.control & 0x01, 0);
    // Without this idle tick the two holds would be one press of 40 ticks, and the direction would
    // stay at -1.
    run.hold(KeyCode::None, 1);
    run.hold(KeyCode::Reverse, 20);
    QCOMPARE(run.shared.direction.load(), 1);
}

void TestFrontPanel::delayUpFeedback_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("newDelay");

    QTest::newRow("22") << 22 << 23;
    QTest::newRow("254") << 254 << 255;
    QTest::newRow("255 wraps") << 255 << 0;
    // Above 255 the result is 0 and not the low byte of the sum: 501 & 255 would be 245.
    QTest::newRow("500 from the window") << 500 << 0;
    QTest::newRow("negative counts as 0") << -3 << 1;
    // Adding 1 to INT_MAX would overflow a signed int, so the range has to be checked before the
    // addition.
    QTest::newRow("INT_MAX") << INT_MAX << 0;
}

void TestFrontPanel::delayUpFeedback()
{
    QFETCH(int, delay);
    QFETCH(int, newDelay);

    KeyRun run;
    run.shared.delayTicks.store(delay);
    // 0x81 is none of the expected delays, so feedback that also stored the delay here would fail
    // the last comparison.
    run.shared.outputByte.store(0x81);
    run.shared.outMask.store(0);
    run.hold(KeyCode::DelayUp, 1);
    QCOMPARE(run.shared.delayTicks.load(), newDelay);
    // The lamps show the delay unmasked; the window's bars keep the last step.
    QCOMPARE(run.dataWrites(), QList<int>{newDelay});
    QCOMPARE(run.shared.outputByte.load(), 0x81);
}

void TestFrontPanel::delayResetPress()
{
    // EngineRun is used because stepping must go on. The step in the second tick loads the
    // countdown with 5, the press tick takes it to 4, four more ticks take it to 0, and the fifth
    // steps. The key clears the delay but leaves the running countdown alone.
    EngineRun run;
    run.shared.delayTicks.store(5);
    run.tick();
    run.tick();  // step, countdown reloaded with 5
    run.port.status = KeyCode::DelayReset;
    run.tick();
    QCOMPARE(run.shared.delayTicks.load(), 0);
    QCOMPARE(run.dataWrites(), QList<int>{1});  // no port write of its own
    run.port.status = KeyCode::None;
    // The running countdown finishes, then a step every tick.
    QCOMPARE(run.ticksWritingData(8), (QList<int>{5, 6, 7, 8}));
}

void TestFrontPanel::syncKey_data()
{
    QTest::addColumn<int>("synchro");
    QTest::addColumn<int>("syncFlash");
    QTest::addColumn<QList<int>>("dataWrites");
    QTest::addColumn<int>("stepFlash");

    QTest::newRow("synchro off: lamp flash only") << 0 << 0 << QList<int>{} << 0;
    QTest::newRow("synchro on: pulse, step in the same tick") << 1 << 5 << QList<int>{1} << 5;
}

void TestFrontPanel::syncKey()
{
    QFETCH(int, synchro);
    QFETCH(int, syncFlash);
    QFETCH(QList<int>, dataWrites);
    QFETCH(int, stepFlash);

    EngineRun run;
    // With the clock generator off, the step expected in the second row has to come from the key's
    // pulse.
    run.shared.clockGenerator.store(0);
    run.shared.synchro.store(synchro);
    run.port.status = KeyCode::Sync;
    run.tick();
    // With synchro on, the pulse is raised and used up within this one tick, so it reads 0 again
    // afterwards.
    QCOMPARE(run.shared.syncPulse.load(), 0);
    QCOMPARE(run.shared.syncFlash.load(), syncFlash);
    QCOMPARE(run.shared.stepFlash.load(), stepFlash);
    QCOMPARE(run.dataWrites(), dataWrites);
    // The sync-pulse lamp: on right after the status read, off after the sleep.
    QCOMPARE(run.port.events.at(2), writeOf(PortRegister::Control, 4));
    QCOMPARE(run.port.control & 0x04, 0);
    // Held on: no further pulse.
    run.tick();
    // The list covers both ticks, so finding it unchanged means that the second tick wrote no
    // data.
    QCOMPARE(run.dataWrites(), dataWrites);
}

void TestFrontPanel::effectKey_data()
{
    QTest::addColumn<int>("effectCount");
    QTest::addColumn<int>("effect");
    QTest::addColumn<int>("newEffect");
    QTest::addColumn<QList<int>>("controlWrites");

    // The whole register gets effect / 2; the refresh then rewrites bits 0, 1
    // and 3 (all lamps off: bits set), bit 2 lasts until the tick's end.
    QTest::newRow("4 to 5 writes 2") << 19 << 4 << 5 << QList<int>{2, 3, 3, 11, 11};
    // 9 / 2 is 4. The refresh sets bit 0 (5), bit 1 (7) and bit 3 (15), then the end of the tick
    // clears bit 2, which leaves 11.
    QTest::newRow("8 to 9 writes 4") << 19 << 8 << 9 << QList<int>{4, 5, 7, 15, 11};
    QTest::newRow("17 to 18 writes 9") << 19 << 17 << 18 << QList<int>{9, 9, 11, 11, 11};
    QTest::newRow("18 wraps to 0") << 19 << 18 << 0 << QList<int>{0, 1, 3, 11, 11};
    // The result is 0 and not a remainder: 41 % 19 would be 3.
    QTest::newRow("beyond the list goes to 0") << 19 << 40 << 0 << QList<int>{0, 1, 3, 11, 11};
    QTest::newRow("negative goes to 0") << 19 << -1 << 0 << QList<int>{0, 1, 3, 11, 11};
    QTest::newRow("INT_MAX goes to 0") << 19 << INT_MAX << 0 << QList<int>{0, 1, 3, 11, 11};
    // The operator's own effects follow the built-in ones.
    QTest::newRow("18 to the first own effect") << 21 << 18 << 19 << QList<int>{9, 9, 11, 11, 11};
    QTest::newRow("the last own effect wraps to 0") << 21 << 20 << 0 << QList<int>{0, 1, 3, 11, 11};
    // 255 / 2 is 127, of which the low four bits, 15, reach the register.
    QTest::newRow("254 to slot 255") << 256 << 254 << 255 << QList<int>{15, 15, 15, 15, 11};
    QTest::newRow("slot 255 wraps to 0") << 256 << 255 << 0 << QList<int>{0, 1, 3, 11, 11};
    // 71 / 2 is 35: bit 5 would turn the data lines to input, bit 4 enable
    // the port's interrupt; the refresh keeps what it reads there.
    QTest::newRow("70 to 71: bits 4..7 stay 0") << 100 << 70 << 71 << QList<int>{3, 3, 3, 11, 11};
}

void TestFrontPanel::effectKey()
{
    QFETCH(int, effectCount);
    QFETCH(int, effect);
    QFETCH(int, newEffect);
    QFETCH(QList<int>, controlWrites);

    KeyRun run;
    run.shared.effectCount.store(effectCount);
    run.shared.effectIndex.store(effect);
    run.hold(KeyCode::Effect, 1);
    QCOMPARE(run.shared.effectIndex.load(), newEffect);
    QCOMPARE(run.port.writesTo(PortRegister::Control), controlWrites);
    // The press leaves the position at 1, and with stepping paused no step moves it on within the
    // same tick.
    QCOMPARE(run.state.stepPosition, 1);
}

void TestFrontPanel::effectKeyPositionForNextStep_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("shown");

    // A step moves the position before showing it. From 1 it goes forward to step 2, or backward
    // past the start to the last step, so the first step of a newly chosen effect is not the first
    // one shown.
    QTest::newRow("forward shows step 2") << 1 << 6;
    QTest::newRow("reverse shows the last step") << -1 << 129;
}

void TestFrontPanel::effectKeyPositionForNextStep()
{
    QFETCH(int, direction);
    QFETCH(int, shown);

    EngineRun run;
    run.shared.direction.store(direction);
    run.shared.effectIndex.store(1);
    run.shared.delayTicks.store(3);
    run.tick();  // countdown 1 -> 0
    run.port.status = KeyCode::Effect;
    run.tick();  // effect 2 chosen, and the step due in this tick follows it
    QCOMPARE(run.dataWrites(), QList<int>{shown});
}

QTEST_GUILESS_MAIN(TestFrontPanel)
#include "tst_frontpanel.moc"
