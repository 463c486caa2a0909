// The tick loop on the real pacer over a fake clock: steps stay on the 10 ms
// grid across late wake-ups, a long gap starts the grid again without two
// steps in a row, and held keys count only the ticks that ran.

#include "engine/enginetick.h"
#include "engine/keyholds.h"
#include "engine/sharedstate.h"
#include "enginefakes.h"
#include "fakeclock.h"

#include <QtTest>

namespace {

// The fake port's registers, and the clock's time at every data write.
class ClockedPort final : public PortIo
{
public:
    explicit ClockedPort(const FakeClock &clock) : clock(clock) {}

    FakePort registers;
    QList<std::int64_t> stepTimes;  // writes of a value other than 0 (a dark write)

    unsigned char read(unsigned long address) override { return registers.read(address); }
    void write(unsigned long address, unsigned char value) override
    {
        registers.write(address, value);
        if (address == PortRegister::Data && value != 0)
            stepTimes.append(clock.now);
    }

private:
    const FakeClock &clock;
};

// The engine thread's loop, with the clock in the test's hands. Plays the
// running light, which never writes 0 as a step.
struct GridRun
{
    SharedState shared;
    FakeClock clock;
    ClockedPort port{clock};
    MonotonicPacer pacer{clock};
    EngineLoopState state;

    GridRun()
    {
        state.changeLog = &changeLines;
        pacer.start();
    }
    GridRun(const GridRun &) = delete;
    GridRun &operator=(const GridRun &) = delete;

    void tick() { engineTick(shared, port, pacer, state); }

    // Ticks until the clock reaches untilNs; the sleep that ends at
    // stallDeadline (if any) wakes stallBy late.
    void runUntil(std::int64_t untilNs, std::int64_t stallDeadline = -1, std::int64_t stallBy = 0)
    {
        while (clock.now < untilNs) {
            if (pacer.nextDeadlineNs() == stallDeadline)
                clock.stallNextSleep(stallBy);
            tick();
        }
    }

    // As text, so that a failure shows every step time.
    QString stepTimesMs() const
    {
        QStringList times;
        for (std::int64_t time : port.stepTimes)
            times << QString::number(double(time) / ms);
        return times.join(QLatin1Char(' '));
    }

private:
    RecordedChangeLines changeLines;
};

}

class TestEngineGrid : public QObject
{
    Q_OBJECT

private slots:
    void stepsAfterALateWakeUp_data();
    void stepsAfterALateWakeUp();
    void keysCountOnlyTicksThatRan_data();
    void keysCountOnlyTicksThatRan();
};

// The clock starts at 5 ms; the first step comes in the second tick, at 15 ms,
// then one every (delay + 1) x 10 ms: 245, 475, 705 at the default delay.
void TestEngineGrid::stepsAfterALateWakeUp_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("strobeMs");        // 0: stroboscope off
    QTest::addColumn<int>("stallDeadlineMs"); // the sleep until then wakes late
    QTest::addColumn<int>("stallMs");
    QTest::addColumn<QList<int>>("stepsMs");

    QTest::newRow("on time") << 22 << 0 << -1 << 0 << QList<int>{15, 245, 475, 705};
    QTest::newRow("30 ms late within a countdown")
        << 22 << 0 << 105 << 30 << QList<int>{15, 245, 475, 705};
    // The step due at 245 is made at the wake-up, once; the next is on time.
    QTest::newRow("25 ms late over a due step")
        << 22 << 0 << 245 << 25 << QList<int>{15, 270, 475, 705};
    QTest::newRow("100 ms late, the longest kept")
        << 22 << 0 << 105 << 100 << QList<int>{15, 245, 475, 705};
    QTest::newRow("stroboscope, on time") << 22 << 10 << -1 << 0 << QList<int>{15, 245, 475, 705};
    QTest::newRow("stroboscope, 25 ms late over a due step")
        << 22 << 10 << 245 << 25 << QList<int>{15, 270, 475, 705};
    QTest::newRow("stroboscope, 60 ms late within a countdown")
        << 22 << 10 << 105 << 60 << QList<int>{15, 245, 475, 705};
    // A step every tick: the steps due while asleep are dropped, not made up
    // for in a burst.
    QTest::newRow("a step every tick, 30 ms late")
        << 0 << 0 << 65 << 30 << QList<int>{15, 25, 35, 45, 55, 95, 105, 115};
    // A gap too long to keep (suspend, a debugger) starts counting again from
    // the wake-up, with the countdown where it was.
    QTest::newRow("5 s gap restarts") << 22 << 0 << 105 << 5000 << QList<int>{15, 5245, 5475, 5705};
    // Stopped and continued (SIGSTOP, SIGCONT) while stepping every tick: the
    // step at the wake-up and the next one keep a whole tick apart.
    QTest::newRow("5 s gap, a step every tick")
        << 0 << 0 << 65 << 5000 << QList<int>{15, 25, 35, 45, 55, 5065, 5075, 5085};
}

void TestEngineGrid::stepsAfterALateWakeUp()
{
    QFETCH(int, delay);
    QFETCH(int, strobeMs);
    QFETCH(int, stallDeadlineMs);
    QFETCH(int, stallMs);
    QFETCH(QList<int>, stepsMs);

    GridRun run;
    run.shared.delayTicks.store(delay);
    run.shared.stroboscope.store(strobeMs > 0 ? 1 : 0);
    run.shared.strobeDelayMs.store(strobeMs > 0 ? strobeMs : 10);
    run.runUntil((stepsMs.last() + 1) * ms, stallDeadlineMs * ms, stallMs * ms);
    QStringList expected;
    for (int time : stepsMs)
        expected << QString::number(time);
    QCOMPARE(run.stepTimesMs(), expected.join(QLatin1Char(' ')));
}

// Each row holds a key through several 30 ms late wake-ups: its long press acts
// at the same tick of holding as on time, so some 100 ms later.
void TestEngineGrid::keysCountOnlyTicksThatRan_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("randomEffect");
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<int>("actsAtTick");  // of the press, the first one being 1

    QTest::newRow("effect key toggles random effect")
        << int(KeyCode::Effect) << 0 << QByteArray("randomEffect") << KeyHold::randomEffectToggleTick;
    QTest::newRow("sync key toggles synchro")
        << int(KeyCode::Sync) << 0 << QByteArray("synchro") << KeyHold::synchroToggleTick;
    QTest::newRow("delay-up key repeats")
        << int(KeyCode::DelayUp) << 0 << QByteArray("delayTicks") << KeyHold::delayUpRepeatTick;
    QTest::newRow("delay-reset key toggles random delay")
        << int(KeyCode::DelayReset) << 1 << QByteArray("randomDelay") << KeyHold::randomDelayToggleTick;
}

void TestEngineGrid::keysCountOnlyTicksThatRan()
{
    QFETCH(int, status);
    QFETCH(int, randomEffect);
    QFETCH(QByteArray, variable);
    QFETCH(int, actsAtTick);

    GridRun run;
    run.shared.running.store(0);  // only the keys change anything
    run.shared.randomEffect.store(randomEffect);
    SharedInt &watched = variable == "randomEffect" ? run.shared.randomEffect
                       : variable == "synchro"      ? run.shared.synchro
                       : variable == "delayTicks"   ? run.shared.delayTicks
                                                    : run.shared.randomDelay;
    run.port.registers.status = static_cast<unsigned char>(status);
    run.tick();  // the press itself (the delay-up key adds one here)
    const int atPress = watched.load();

    int actedAt = 0;
    for (int heldTick = 2; heldTick <= actsAtTick + 5 && actedAt == 0; ++heldTick) {
        if (heldTick % 10 == 0)
            run.clock.stallNextSleep(30 * ms);  // 3 ticks passed over each time
        run.tick();
        if (watched.load() != atPress)
            actedAt = heldTick;
    }
    QCOMPARE(actedAt, actsAtTick);
}

QTEST_GUILESS_MAIN(TestEngineGrid)
#include "tst_enginegrid.moc"
