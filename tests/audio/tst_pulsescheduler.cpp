// The pulse scheduler driven with made-up times: when it gives pulses, for
// which beats, and when it stops.

#include "audio/pulsescheduler.h"

#include <QTest>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t ms = 1'000'000;
// The tracker reports an attack about this long after it was heard.
constexpr std::int64_t reportDelay = 45 * ms;

// Plays the scheduler on a 1 ms grid from fromNs to toNs: attacks (time,
// strength) are reported reportDelay after they happen, loud sound is heard
// continuously while loudUntil has not passed; answers the times of the pulses.
struct Attack
{
    std::int64_t atNs;
    float strength;
};

std::vector<std::int64_t> play(PulseScheduler &scheduler, const std::vector<Attack> &attacks, std::int64_t fromNs,
                               std::int64_t toNs, std::int64_t loudUntilNs)
{
    std::vector<std::int64_t> pulses;
    std::size_t next = 0;
    for (std::int64_t now = fromNs; now <= toNs; now += ms) {
        if (now - reportDelay <= loudUntilNs)
            scheduler.soundHeard(now - reportDelay, 0.3f);
        while (next < attacks.size() && attacks[next].atNs + reportDelay <= now) {
            scheduler.attackHeard(attacks[next].atNs, attacks[next].strength, now);
            ++next;
        }
        const std::optional<std::int64_t> due = scheduler.nextPulseNs(now);
        if (due && *due <= now && scheduler.takePulse(now))
            pulses.push_back(now);
    }
    return pulses;
}

std::vector<Attack> steadyBeats(std::int64_t firstNs, std::int64_t periodNs, int count, float strength = 0.8f)
{
    std::vector<Attack> attacks;
    for (int i = 0; i < count; ++i)
        attacks.push_back({firstNs + i * periodNs, strength});
    return attacks;
}

} // namespace

class TestPulseScheduler : public QObject
{
    Q_OBJECT

private slots:
    // Three steady attacks lock the grid; from the fourth beat on, the pulse
    // comes half a tick before the beat, so the tick that takes it is the
    // nearest; the first three beats are pulsed as they are reported.
    void locksAfterThreeBeatsAndPulsesAheadOfTheBeat_data()
    {
        QTest::addColumn<int>("periodMs");
        QTest::newRow("70 BPM") << 857;
        QTest::newRow("128 BPM") << 469;
        QTest::newRow("174 BPM") << 345;
    }

    void locksAfterThreeBeatsAndPulsesAheadOfTheBeat()
    {
        QFETCH(int, periodMs);
        const std::int64_t period = periodMs * ms;
        const std::int64_t first = 1000 * ms;
        PulseScheduler scheduler;
        const auto attacks = steadyBeats(first, period, 10);
        const auto pulses = play(scheduler, attacks, 0, first + 9 * period + 10 * ms, first + 10 * period);
        QCOMPARE(pulses.size(), std::size_t(10));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(pulses[std::size_t(i)], first + i * period + reportDelay);
        for (int i = 3; i < 10; ++i)
            QCOMPARE(pulses[std::size_t(i)], first + i * period - PulseScheduler::tickNs / 2);
        QCOMPARE(scheduler.mode(pulses.back()), PulseScheduler::Mode::Locked);
        QCOMPARE(std::lround(scheduler.bpm()), std::lround(60000.0 / periodMs));
    }

    // Hi-hats and noise between the beats are far weaker than the beat: they
    // neither pulse nor break the grid.
    void weakAttacksBetweenBeatsAreIgnored()
    {
        const std::int64_t period = 500 * ms;
        auto attacks = steadyBeats(1000 * ms, period, 8, 0.9f);
        std::vector<Attack> withHats;
        for (const Attack &beat : attacks) {
            withHats.push_back(beat);
            withHats.push_back({beat.atNs + period / 2, 0.15f});
        }
        PulseScheduler scheduler;
        const std::int64_t end = attacks.back().atNs + 10 * ms;
        const auto pulses = play(scheduler, withHats, 0, end, end);
        QCOMPARE(pulses.size(), std::size_t(8));
        QCOMPARE(pulses.back(), 1000 * ms + 7 * period - PulseScheduler::tickNs / 2);
    }

    // A tempo change: the first attack off the grid drops it, the new tempo is
    // followed attack by attack, then locked again; no beat is pulsed twice.
    void tempoChangeFallsBackThenLocksAgain()
    {
        auto attacks = steadyBeats(1000 * ms, 600 * ms, 6);
        const std::int64_t changeAt = attacks.back().atNs + 469 * ms;
        for (const Attack &beat : steadyBeats(changeAt, 469 * ms, 8))
            attacks.push_back(beat);
        const std::int64_t end = attacks.back().atNs + 10 * ms;
        PulseScheduler scheduler;
        const auto pulses = play(scheduler, attacks, 0, end, end);
        QCOMPARE(pulses.size(), attacks.size());
        // The last old beat and the first two new ones make the new grid: those
        // two come as reported, the next ones on time.
        QCOMPARE(pulses[6], attacks[6].atNs + reportDelay);
        QCOMPARE(pulses[7], attacks[7].atNs + reportDelay);
        for (std::size_t i = 8; i < attacks.size(); ++i)
            QCOMPARE(pulses[i], attacks[i].atNs - PulseScheduler::tickNs / 2);
    }

    // When the music stops the predictions stop with it: no pulse into the silence.
    void noPulseAfterTheMusicStops()
    {
        const std::int64_t period = 469 * ms;
        const auto attacks = steadyBeats(1000 * ms, period, 8);
        const std::int64_t lastBeat = attacks.back().atNs;
        PulseScheduler scheduler;
        const auto pulses = play(scheduler, attacks, 0, lastBeat + 5000 * ms, lastBeat + 60 * ms);
        QCOMPARE(pulses.size(), std::size_t(8));
        QCOMPARE(scheduler.mode(lastBeat + 5000 * ms), PulseScheduler::Mode::Silent);
    }

    // A stalled input (a file that ended, a device that hangs) is silence too.
    void noPulseWhenTheSoundStopsComing()
    {
        const std::int64_t period = 469 * ms;
        const auto attacks = steadyBeats(1000 * ms, period, 6);
        PulseScheduler scheduler;
        // Sound is heard only until just after the last beat.
        const auto pulses = play(scheduler, attacks, 0, 6000 * ms, attacks.back().atNs + 20 * ms);
        QCOMPARE(pulses.size(), std::size_t(6));
    }

    void divisionPulsesEveryNthBeat_data()
    {
        QTest::addColumn<int>("division");
        QTest::addColumn<int>("pulses");
        QTest::newRow("every beat") << 1 << 12;
        QTest::newRow("every second beat") << 2 << 6;
        QTest::newRow("every bar of four") << 4 << 3;
        QTest::newRow("anything else is every beat") << 3 << 12;
    }

    void divisionPulsesEveryNthBeat()
    {
        QFETCH(int, division);
        QFETCH(int, pulses);
        PulseScheduler scheduler;
        scheduler.setDivision(division);
        const auto attacks = steadyBeats(1000 * ms, 500 * ms, 12);
        const std::int64_t end = attacks.back().atNs + 10 * ms;
        const auto given = play(scheduler, attacks, 0, end, end);
        QCOMPARE(int(given.size()), pulses);
        QCOMPARE(scheduler.beats(), std::int64_t(12));
    }

    // An attack reported too late to light anything on time gives no pulse,
    // and one attack reported twice (a flam) gives one.
    void staleAndDoubleAttacksGiveNoExtraPulse()
    {
        PulseScheduler scheduler;
        scheduler.soundHeard(1000 * ms, 0.3f);
        scheduler.attackHeard(900 * ms, 0.8f, 1100 * ms);  // 200 ms late
        QVERIFY(!scheduler.nextPulseNs(1100 * ms).has_value());
        scheduler.attackHeard(1200 * ms, 0.8f, 1245 * ms);
        QCOMPARE(scheduler.nextPulseNs(1245 * ms), std::optional<std::int64_t>(1245 * ms));
        QVERIFY(scheduler.takePulse(1245 * ms));
        scheduler.attackHeard(1230 * ms, 0.8f, 1275 * ms);
        QVERIFY(!scheduler.nextPulseNs(1275 * ms).has_value());
    }
};

QTEST_GUILESS_MAIN(TestPulseScheduler)
#include "tst_pulsescheduler.moc"
