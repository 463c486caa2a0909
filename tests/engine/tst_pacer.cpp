// MonotonicPacer on a fake clock: absolute deadlines, stroboscope on-times and
// the restart after a long stall.

#include "engine/monotonicpacer.h"

#include <QtTest>

namespace {

constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t tick = MonotonicPacer::tickNs;

// A clock that moves only when told to, or when slept on; wakeLate makes every
// sleep overshoot its deadline as a real one does.
class FakeClock final : public MonotonicClock
{
public:
    std::int64_t now = 5 * ms;
    std::int64_t wakeLate = 0;
    QList<std::int64_t> sleptUntil;

    std::int64_t nowNs() override { return now; }
    void sleepUntilNs(std::int64_t deadline) override
    {
        sleptUntil.append(deadline);
        now = qMax(now, deadline) + wakeLate;
    }
};

}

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
    QTest::addColumn<bool>("restarts");

    QTest::newRow("half a tick: keeps the rhythm") << tick / 2 << false;
    QTest::newRow("exactly a tick: keeps the rhythm") << tick << false;
    QTest::newRow("just over a tick: restarts") << tick + 1 << true;
    QTest::newRow("suspended 5 s: restarts") << 5000 * ms << true;
}

void TestPacer::lateTick()
{
    QFETCH(std::int64_t, lateBy);
    QFETCH(bool, restarts);

    FakeClock clock;
    MonotonicPacer pacer(clock);
    pacer.start();
    const std::int64_t deadline = pacer.nextDeadlineNs();
    clock.now = deadline + lateBy;
    const std::int64_t stalledUntil = clock.now;
    pacer.sleepTick();

    // The ticks after the stall are whole ticks again, not a burst of short ones.
    const std::int64_t base = restarts ? stalledUntil : deadline;
    QList<std::int64_t> expected;
    if (!restarts)
        expected.append(deadline);
    for (int i = 1; i <= 3; ++i) {
        expected.append(base + i * tick);
        pacer.sleepTick();
    }
    QCOMPARE(clock.sleptUntil, expected);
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
