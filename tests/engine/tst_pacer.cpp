// MonotonicPacer on a fake clock: absolute deadlines, stroboscope on-times,
// late wake-ups that keep the grid and the restart after a long stall.

#include "fakeclock.h"

#include <QtTest>

class TestPacer : public QObject
{
    Q_OBJECT

private slots:
    void absoluteDeadlines_data();
    void absoluteDeadlines();
    void noDriftOverManyTicks();
    void strobeMovesDeadline_data();
    void strobeMovesDeadline();
    void stepPeriodWithStrobe();
    void lateTick_data();
    void lateTick();
    void overrunTickKeepsGrid();
    void systemClockNeverWakesEarly();
};

void TestPacer::absoluteDeadlines_data()
{
    QTest::addColumn<std::int64_t>("workPerTick");
    QTest::addColumn<std::int64_t>("wakeLate");

    QTest::newRow("no work") << std::int64_t{0} << std::int64_t{0};
    QTest::newRow("3 ms of work") << 3 * ms << std::int64_t{0};
    QTest::newRow("work and late wake-ups") << 2 * ms << ms / 2;
    QTest::newRow("a whole tick of work") << tick << std::int64_t{0};
}

void TestPacer::absoluteDeadlines()
{
    QFETCH(std::int64_t, workPerTick);
    QFETCH(std::int64_t, wakeLate);

    FakeClock clock;
    clock.wakeLate = wakeLate;
    const std::int64_t startedAt = clock.now;
    MonotonicPacer pacer(clock);
    pacer.start();
    for (int i = 0; i < 20; ++i) {
        clock.now += workPerTick;
        pacer.sleepTick();
    }
    QList<std::int64_t> expected;
    for (int i = 1; i <= 20; ++i)
        expected.append(startedAt + i * tick);
    QCOMPARE(clock.sleptUntil, expected);
}

void TestPacer::noDriftOverManyTicks()
{
    FakeClock clock;
    clock.wakeLate = ms / 5;  // every sleep overshoots by 0.2 ms
    const std::int64_t startedAt = clock.now;
    MonotonicPacer pacer(clock);
    pacer.start();
    const int ticks = 100'000;  // about 17 minutes
    for (int i = 0; i < ticks; ++i) {
        clock.now += 50'000;  // 50 us of port accesses
        pacer.sleepTick();
    }
    QCOMPARE(clock.sleptUntil.last(), startedAt + ticks * tick);
    QCOMPARE(clock.now, startedAt + ticks * tick + ms / 5);
}

void TestPacer::strobeMovesDeadline_data()
{
    QTest::addColumn<int>("strobeMs");
    QTest::addColumn<std::int64_t>("moved");

    QTest::newRow("10 ms") << 10 << 10 * ms;
    QTest::newRow("25 ms") << 25 << 25 * ms;
    QTest::newRow("0 ms") << 0 << std::int64_t{0};
    QTest::newRow("negative sleeps 0") << -40 << std::int64_t{0};
}

void TestPacer::strobeMovesDeadline()
{
    QFETCH(int, strobeMs);
    QFETCH(std::int64_t, moved);

    FakeClock clock;
    MonotonicPacer pacer(clock);
    pacer.start();
    const std::int64_t deadline = pacer.nextDeadlineNs();
    clock.now += 100'000;
    const std::int64_t litAt = clock.now;
    pacer.sleepStrobe(strobeMs);
    QCOMPARE(clock.sleptUntil, QList<std::int64_t>{litAt + moved});
    QCOMPARE(pacer.nextDeadlineNs(), deadline + moved);
    pacer.sleepTick();
    QCOMPARE(clock.sleptUntil.last(), deadline + moved);
}

void TestPacer::stepPeriodWithStrobe()
{
    // The engine's pattern for delayTicks 22 and a 10 ms on-time: a step tick
    // with the on-time, then a countdown of 21 ticks, so 22 ticks and the
    // on-time: (22 + 1) x 10 ms from one step to the next, every time.
    FakeClock clock;
    clock.wakeLate = 30'000;
    MonotonicPacer pacer(clock);
    pacer.start();
    pacer.sleepTick();  // the first tick makes no step
    QList<std::int64_t> stepTimes;
    for (int period = 0; period < 50; ++period) {
        stepTimes.append(clock.now);
        pacer.sleepStrobe(10);
        for (int t = 0; t < 22; ++t)
            pacer.sleepTick();
    }
    for (qsizetype i = 1; i < stepTimes.size(); ++i)
        QCOMPARE(stepTimes.at(i) - stepTimes.at(i - 1), 23 * tick);
}

void TestPacer::lateTick_data()
{
    QTest::addColumn<std::int64_t>("lateBy");
    QTest::addColumn<int>("passedOver");  // -1: the grid is given up

    QTest::newRow("half a tick") << tick / 2 << 0;
    QTest::newRow("exactly a tick") << tick << 1;
    QTest::newRow("30 ms") << 30 * ms << 3;
    QTest::newRow("35 ms") << 35 * ms << 3;
    QTest::newRow("100 ms, the longest kept") << 100 * ms << 10;
    QTest::newRow("just over 100 ms: restarts") << 100 * ms + 1 << -1;
    QTest::newRow("suspended 5 s: restarts") << 5000 * ms << -1;
}

// A late wake-up keeps the 10 ms grid and says how many ticks it passed over;
// a longer gap starts the grid again from the wake-up. Either way the ticks
// that follow are whole ticks, not a burst of short ones.
void TestPacer::lateTick()
{
    QFETCH(std::int64_t, lateBy);
    QFETCH(int, passedOver);

    FakeClock clock;
    MonotonicPacer pacer(clock);
    pacer.start();
    const std::int64_t deadline = pacer.nextDeadlineNs();
    clock.stallNextSleep(lateBy);
    const int reported = pacer.sleepTick();
    const std::int64_t wokeAt = clock.now;
    QCOMPARE(wokeAt, deadline + lateBy);

    const bool restarts = passedOver < 0;
    QCOMPARE(reported, restarts ? 0 : passedOver);
    const std::int64_t next = restarts ? wokeAt + tick : deadline + (passedOver + 1) * tick;
    QCOMPARE(pacer.nextDeadlineNs(), next);
    QList<std::int64_t> expected{deadline};
    for (int i = 0; i < 3; ++i) {
        expected.append(next + i * tick);
        QCOMPARE(pacer.sleepTick(), 0);
    }
    QCOMPARE(clock.sleptUntil, expected);
}

// A tick body that overruns its deadline (the engine thread held up between
// its wake-up and its sleep) is judged the same way as a late wake-up.
void TestPacer::overrunTickKeepsGrid()
{
    FakeClock clock;
    MonotonicPacer pacer(clock);
    pacer.start();
    const std::int64_t deadline = pacer.nextDeadlineNs();
    clock.now = deadline + 42 * ms;
    QCOMPARE(pacer.sleepTick(), 4);
    QCOMPARE(pacer.nextDeadlineNs(), deadline + 5 * tick);
    QCOMPARE(clock.now, deadline + 42 * ms);  // no sleep: the deadline had passed
}

void TestPacer::systemClockNeverWakesEarly()
{
    SystemMonotonicClock clock;
    for (int i = 0; i < 3; ++i) {
        const std::int64_t deadline = clock.nowNs() + 2 * ms;
        clock.sleepUntilNs(deadline);
        QVERIFY(clock.nowNs() >= deadline);
    }
}

QTEST_GUILESS_MAIN(TestPacer)
#include "tst_pacer.moc"
