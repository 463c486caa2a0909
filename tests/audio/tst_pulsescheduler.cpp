// The pulse scheduler driven with made-up times: when it gives pulses, for
// which beats, and when it stops.

#include "audio/pulsescheduler.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <iterator>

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

// The tracker's estimate of the beat grid, made at madeAtNs: a beat at
// beatNs, one every periodNs.
struct Estimate
{
    std::int64_t madeAtNs;
    std::int64_t beatNs;
    double periodNs;
    std::optional<std::int64_t> barNs = std::nullopt;  // a beat that starts a bar
};

std::vector<std::int64_t> play(PulseScheduler &scheduler, const std::vector<Attack> &attacks, std::int64_t fromNs,
                               std::int64_t toNs, std::int64_t loudUntilNs, const std::vector<Estimate> &estimates = {})
{
    std::vector<std::int64_t> pulses;
    std::size_t next = 0;
    std::size_t nextEstimate = 0;
    for (std::int64_t now = fromNs; now <= toNs; now += ms) {
        if (now - reportDelay <= loudUntilNs)
            scheduler.soundHeard(now - reportDelay, 0.3f);
        while (next < attacks.size() && attacks[next].atNs + reportDelay <= now) {
            scheduler.attackHeard(attacks[next].atNs, attacks[next].strength, now);
            ++next;
        }
        while (nextEstimate < estimates.size() && estimates[nextEstimate].madeAtNs <= now) {
            const Estimate &estimate = estimates[nextEstimate++];
            scheduler.gridHeard(estimate.beatNs, estimate.periodNs, now, estimate.barNs);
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

// An estimate every second from fromNs to toNs of a grid with a beat at
// anchorNs, the newest beat before each estimate.
std::vector<Estimate> everySecond(std::int64_t fromNs, std::int64_t toNs, std::int64_t anchorNs, double periodNs)
{
    std::vector<Estimate> estimates;
    for (std::int64_t at = fromNs; at <= toNs; at += 1000 * ms) {
        const double beats = std::floor((double(at) - double(anchorNs)) / periodNs);
        estimates.push_back({at, anchorNs + std::int64_t(beats * periodNs), periodNs});
    }
    return estimates;
}

// How many pulses lie within 6 ms before a beat of the grid (the tick that
// takes a planned pulse is the nearest to its beat).
int pulsesOnGrid(const std::vector<std::int64_t> &pulses, std::int64_t anchorNs, double periodNs)
{
    int on = 0;
    for (std::int64_t pulse : pulses) {
        const double beats = (double(pulse) - double(anchorNs)) / periodNs;
        const double offsetNs = (beats - std::round(beats)) * periodNs;
        if (offsetNs >= -6.0 * ms && offsetNs <= 0)
            ++on;
    }
    return on;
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

    // Counted from the first beat: the beats each pulse was given for, told
    // by the beat nearest to it (a reported pulse comes 45 ms after its beat,
    // a planned one just before it).
    void divisionPulsesEveryNthBeat_data()
    {
        QTest::addColumn<int>("division");
        QTest::addColumn<QList<int>>("pulsedBeats");
        QTest::newRow("every beat") << 1 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        QTest::newRow("every second beat") << 2 << QList<int>{0, 2, 4, 6, 8, 10};
        QTest::newRow("every bar of four") << 4 << QList<int>{0, 4, 8};
        QTest::newRow("anything else is every beat") << 3 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    }

    void divisionPulsesEveryNthBeat()
    {
        QFETCH(int, division);
        QFETCH(QList<int>, pulsedBeats);
        PulseScheduler scheduler;
        scheduler.setDivision(division);
        const std::int64_t first = 1000 * ms;
        const std::int64_t period = 500 * ms;
        const auto attacks = steadyBeats(first, period, 12);
        const std::int64_t end = attacks.back().atNs + 10 * ms;
        QList<int> beats;
        for (std::int64_t pulse : play(scheduler, attacks, 0, end, end))
            beats.append(int(std::llround(double(pulse - first) / double(period))));
        QCOMPARE(beats, pulsedBeats);
    }

    // Music whose strong attacks make no grid: the tracker's grid gives the
    // pulses, each planned half a tick before its beat.
    void trackerGridPulsesOnItsBeats()
    {
        const double period = 60e9 / 128;
        const std::int64_t anchor = 700 * ms;
        PulseScheduler scheduler;
        const auto pulses = play(scheduler, {}, 0, 10000 * ms, 10000 * ms, everySecond(4000 * ms, 10000 * ms, anchor, period));
        // From the first estimate to the end: one pulse per beat. The first
        // may be for the beat the estimate just heard, a little late; every
        // later one is planned.
        const int beats = int((10000 * ms - 4000 * ms) / period);
        QVERIFY2(std::abs(int(pulses.size()) - beats) <= 1, qPrintable(QStringLiteral("%1 pulses").arg(pulses.size())));
        const std::vector<std::int64_t> planned(pulses.begin() + 1, pulses.end());
        QCOMPARE(pulsesOnGrid(planned, anchor, period), int(planned.size()));
        QCOMPARE(scheduler.mode(10000 * ms), PulseScheduler::Mode::Locked);
        QCOMPARE(std::lround(scheduler.bpm()), 128L);
    }

    // The flywheel: one estimate that heard another tempo or the off-beat
    // does not move the lamps; two in a row do.
    void oneDisagreeingEstimateDoesNotMoveTheGrid_data()
    {
        QTest::addColumn<double>("otherPeriodNs");
        QTest::addColumn<std::int64_t>("otherAnchorNs");
        const double period = 60e9 / 128;
        QTest::newRow("another tempo") << period * 1.5 << 700 * ms;
        QTest::newRow("the off-beat") << period << 700 * ms + std::int64_t(period / 2);
    }

    void oneDisagreeingEstimateDoesNotMoveTheGrid()
    {
        QFETCH(double, otherPeriodNs);
        QFETCH(std::int64_t, otherAnchorNs);
        const double period = 60e9 / 128;
        const std::int64_t anchor = 700 * ms;
        const std::int64_t firstOther = 9000 * ms;
        const std::int64_t end = 14000 * ms;
        auto pulsesBetween = [](const std::vector<std::int64_t> &pulses, std::int64_t from, std::int64_t to) {
            std::vector<std::int64_t> between;
            std::copy_if(pulses.begin(), pulses.end(), std::back_inserter(between),
                         [&](std::int64_t pulse) { return pulse >= from && pulse < to; });
            return between;
        };

        // Once: the grid held runs on through it.
        auto once = everySecond(4000 * ms, end, anchor, period);
        once[std::size_t((firstOther - 4000 * ms) / (1000 * ms))] = everySecond(firstOther, firstOther, otherAnchorNs, otherPeriodNs)[0];
        PulseScheduler steady;
        const auto kept = pulsesBetween(play(steady, {}, 0, end, end, once), firstOther, end);
        QVERIFY(kept.size() >= std::size_t((end - firstOther) / period) - 1);
        QCOMPARE(pulsesOnGrid(kept, anchor, period), int(kept.size()));

        // From then on: the first disagreeing estimate leaves the grid, the second moves it.
        auto moved = everySecond(4000 * ms, firstOther - 1000 * ms, anchor, period);
        const auto other = everySecond(firstOther, end, otherAnchorNs, otherPeriodNs);
        moved.insert(moved.end(), other.begin(), other.end());
        PulseScheduler changing;
        const auto pulses = play(changing, {}, 0, end, end, moved);
        const auto beforeSecond = pulsesBetween(pulses, firstOther, firstOther + 1000 * ms);
        // The first pulse on the new grid may be for the beat the estimate just heard, a little late.
        const auto afterSecond = pulsesBetween(pulses, firstOther + 1040 * ms, end);
        QVERIFY(!beforeSecond.empty());
        QVERIFY(afterSecond.size() >= std::size_t((end - firstOther - 1040 * ms) / otherPeriodNs) - 1);
        QCOMPARE(pulsesOnGrid(beforeSecond, anchor, period), int(beforeSecond.size()));
        QCOMPARE(pulsesOnGrid(afterSecond, otherAnchorNs, otherPeriodNs), int(afterSecond.size()));
    }

    // Clicks or a drum machine: a grid of strong attacks that all land on it
    // outranks the tracker's, which may hear the tempo at another level.
    void attackGridOutranksTheTracker()
    {
        const std::int64_t period = 600 * ms;
        const auto attacks = steadyBeats(1000 * ms, period, 14);
        const std::int64_t end = attacks.back().atNs + 10 * ms;
        PulseScheduler scheduler;
        const auto pulses = play(scheduler, attacks, 0, end, end, everySecond(4000 * ms, end, 1000 * ms, double(period) / 2));
        QCOMPARE(pulses.size(), attacks.size());
        QCOMPARE(std::lround(scheduler.bpm()), 100L);
    }

    // Real music: strong attacks between the beats (a syncopated snare, a
    // loud off-beat) break a grid of attacks after a few beats; the tracker's
    // grid, which agrees with the beat, takes over at once, and no attack
    // between the beats pulses.
    void strongAttacksOffTheBeatHandOverToTheTracker()
    {
        const std::int64_t period = 500 * ms;
        auto attacks = steadyBeats(1000 * ms, period, 16);
        attacks.push_back({1000 * ms + 6 * period + period / 2 + 60 * ms, 0.9f});
        attacks.push_back({1000 * ms + 11 * period + period / 4, 0.9f});
        std::sort(attacks.begin(), attacks.end(), [](const Attack &a, const Attack &b) { return a.atNs < b.atNs; });
        const std::int64_t end = 1000 * ms + 15 * period + 10 * ms;
        PulseScheduler scheduler;
        const auto pulses = play(scheduler, attacks, 0, end, end, everySecond(4000 * ms, end, 1000 * ms, double(period)));
        QCOMPARE(pulses.size(), std::size_t(16));
        // After the first three beats (pulsed as reported), every pulse is planned.
        std::vector<std::int64_t> planned(pulses.begin() + 3, pulses.end());
        QCOMPARE(pulsesOnGrid(planned, 1000 * ms, double(period)), int(planned.size()));
    }

    // A new tempo in the strong attacks wins over a tracker's grid whose
    // window still holds the old one.
    void steadyAttacksAtANewTempoOverrideTheTracker()
    {
        const double oldPeriod = 600 * ms;
        const std::int64_t newPeriod = 469 * ms;
        const std::int64_t changeAt = 6000 * ms;
        const auto attacks = steadyBeats(changeAt, newPeriod, 12);
        const std::int64_t end = attacks.back().atNs + 10 * ms;
        PulseScheduler scheduler;
        const auto pulses = play(scheduler, attacks, 0, end, end, everySecond(4000 * ms, end, 1000 * ms, oldPeriod));
        std::vector<std::int64_t> late;
        std::copy_if(pulses.begin(), pulses.end(), std::back_inserter(late),
                     [&](std::int64_t pulse) { return pulse >= changeAt + 5 * newPeriod - PulseScheduler::tickNs; });
        QCOMPARE(late.size(), std::size_t(7));
        QCOMPARE(pulsesOnGrid(late, changeAt, double(newPeriod)), 7);
        QCOMPARE(std::lround(scheduler.bpm()), std::lround(60e9 / double(newPeriod)));
    }

    // Clicks or a drum machine that change their tempo: the tracker's grid
    // still holds the old tempo, but three attacks at the new one make the
    // new grid, as they do with no tracker at all.
    void steadyAttacksThatChangeTempoLockAgainAfterThree()
    {
        const std::int64_t oldPeriod = 600 * ms;
        const std::int64_t newPeriod = 469 * ms;
        auto attacks = steadyBeats(1000 * ms, oldPeriod, 12);
        const std::int64_t changeAt = attacks.back().atNs + newPeriod;
        for (const Attack &beat : steadyBeats(changeAt, newPeriod, 8))
            attacks.push_back(beat);
        const std::int64_t end = attacks.back().atNs + 10 * ms;
        PulseScheduler scheduler;
        const auto pulses = play(scheduler, attacks, 0, end, end, everySecond(4000 * ms, end, 1000 * ms, double(oldPeriod)));
        std::vector<std::int64_t> late;
        std::copy_if(pulses.begin(), pulses.end(), std::back_inserter(late),
                     [&](std::int64_t pulse) { return pulse >= changeAt + 3 * newPeriod - PulseScheduler::tickNs; });
        QCOMPARE(late.size(), std::size_t(5));
        QCOMPARE(pulsesOnGrid(late, changeAt, double(newPeriod)), 5);
    }

    // Where the tracker knows the bars, a step every second beat or every bar
    // counts from the bar's start; an estimate that once hears the bar start
    // elsewhere does not move it.
    void divisionCountsFromTheBar_data()
    {
        QTest::addColumn<int>("division");
        QTest::addColumn<int>("barStartsAtBeat");
        QTest::newRow("every bar, bars from beat 1") << 4 << 1;
        QTest::newRow("every bar, bars from beat 3") << 4 << 3;
        QTest::newRow("every second beat, bars from beat 2") << 2 << 2;
    }

    void divisionCountsFromTheBar()
    {
        QFETCH(int, division);
        QFETCH(int, barStartsAtBeat);
        const std::int64_t period = 500 * ms;
        const std::int64_t anchor = 700 * ms;  // beat 0
        const std::int64_t end = 16000 * ms;
        auto estimates = everySecond(4000 * ms, end, anchor, double(period));
        for (std::size_t i = 0; i < estimates.size(); ++i) {
            // A bar start near the estimate's beat; once, one beat off.
            const std::int64_t beat = (estimates[i].beatNs - anchor) / period;
            const std::int64_t bar = beat - ((beat - barStartsAtBeat) % 4 + 4) % 4;
            estimates[i].barNs = anchor + (bar + (i == 6 ? 1 : 0)) * period;
        }
        PulseScheduler scheduler;
        scheduler.setDivision(division);
        const auto pulses = play(scheduler, {}, 0, end, end, estimates);
        QVERIFY(pulses.size() >= std::size_t(20 / division));
        for (std::int64_t pulse : pulses) {
            if (pulse < 4100 * ms)
                continue;  // the first, for the beat the first estimate just heard
            const std::int64_t beat = std::llround(double(pulse - anchor) / double(period));
            QVERIFY2(((beat - barStartsAtBeat) % division + division) % division == 0,
                     qPrintable(QStringLiteral("a pulse on beat %1").arg(beat)));
        }
    }

    // Sound without a beat that the music bears out (the tracker's estimates
    // never agree): after ten seconds of it no steady beat is found, and the
    // grid first taken runs on at its tempo. Steady estimates, or silence,
    // are no such case.
    void noSteadyBeatAfterTenSecondsOfSound_data()
    {
        QTest::addColumn<bool>("steady");
        QTest::addColumn<bool>("loud");
        QTest::addColumn<bool>("noSteadyBeat");
        QTest::newRow("estimates that never agree") << false << true << true;
        QTest::newRow("steady estimates") << true << true << false;
        QTest::newRow("silence") << false << false << false;
    }

    void noSteadyBeatAfterTenSecondsOfSound()
    {
        QFETCH(bool, steady);
        QFETCH(bool, loud);
        QFETCH(bool, noSteadyBeat);
        const std::int64_t soundFrom = 1000 * ms;
        const std::int64_t end = 14000 * ms;
        std::vector<Estimate> estimates;
        const double periods[] = {500e6, 620e6, 410e6, 730e6};
        for (std::int64_t at = 4000 * ms, i = 0; at <= end; at += 1000 * ms, ++i) {
            const double period = steady ? periods[0] : periods[i % 4];
            // Never agreeing: another tempo each time, and where the tempo comes round again, another phase.
            const std::int64_t phaseShift = steady ? 0 : std::int64_t(double(i / 4) * 0.3 * period);
            estimates.push_back({at, at - 100 * ms + phaseShift, period});
        }
        PulseScheduler scheduler;
        std::vector<std::int64_t> pulses;
        bool foundEarly = true;
        std::size_t next = 0;
        for (std::int64_t now = 0; now <= end; now += ms) {
            scheduler.soundHeard(now, loud && now >= soundFrom ? 0.3f : 0.0f);
            while (next < estimates.size() && estimates[next].madeAtNs <= now) {
                scheduler.gridHeard(estimates[next].beatNs, estimates[next].periodNs, now);
                ++next;
            }
            const std::optional<std::int64_t> due = scheduler.nextPulseNs(now);
            if (due && *due <= now && scheduler.takePulse(now))
                pulses.push_back(now);
            if (now == soundFrom + 9500 * ms)
                foundEarly = !scheduler.noSteadyBeat(now);
        }
        QVERIFY(foundEarly);
        QCOMPARE(scheduler.noSteadyBeat(end), noSteadyBeat);
        if (noSteadyBeat) {
            // The first estimate's grid runs on: a pulse every 500 ms to the end.
            std::vector<std::int64_t> late;
            std::copy_if(pulses.begin(), pulses.end(), std::back_inserter(late),
                         [&](std::int64_t pulse) { return pulse >= 11000 * ms; });
            QCOMPARE(late.size(), std::size_t(6));
            QCOMPARE(pulsesOnGrid(late, estimates.front().beatNs, 500e6), 6);
        }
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
