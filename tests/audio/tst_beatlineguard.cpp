// The guard between a Link session and the pulses, on a made-up clock: a
// table of timelines, each good until 1 s, then broken until 3 s, then sane
// again at another tempo and phase. Some are made the way Link makes them
// (its own timeline arithmetic, from its headers, over a session timeline a
// peer sent), the others as plain lines. While a timeline is not followed the
// last good line runs on, pulse for pulse; a sane one is followed again half
// a second after it returned.

#include "audio/beatlineguard.h"
#include "audio/gridpulseplanner.h"
#include "linksessionline.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr std::int64_t ms = 1'000'000;
// Made-up times start here, as CLOCK_MONOTONIC does some while after boot.
constexpr std::int64_t originNs = 10'000 * ms;
constexpr std::int64_t brokenFromNs = originNs + 1000 * ms;
constexpr std::int64_t saneAgainNs = originNs + 3000 * ms;
constexpr LinkSessionTimes linkTimes{originNs, brokenFromNs, saneAgainNs};
constexpr std::int64_t endNs = originNs + 6000 * ms;
// How often the pulse thread asks the source at least.
constexpr std::int64_t pollNs = 20 * ms;
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();

// 120 BPM, beat 0 at the origin: the line before anything breaks.
const BeatLine goodLine{originNs, 0, 500.0 * ms};
// 100 BPM, on another phase: the line once things are sane again.
const BeatLine saneLine{saneAgainNs, 0.25, 600.0 * ms};

BeatLine sampleOf(const BeatLine &line, std::int64_t nowNs)
{
    return BeatLine{nowNs, line.beatAtNs(nowNs), line.periodNs};
}

// A plain line: good, then broken(now), then sane.
Timeline plain(const std::function<BeatLine(std::int64_t)> &broken)
{
    return [broken](std::int64_t nowNs) {
        if (nowNs < brokenFromNs)
            return sampleOf(goodLine, nowNs);
        return nowNs < saneAgainNs ? broken(nowNs) : sampleOf(saneLine, nowNs);
    };
}

bool sameBeats(const BeatLine &a, const BeatLine &b, std::int64_t atNs)
{
    return std::fabs(a.beatAtNs(atNs) - b.beatAtNs(atNs)) < 1e-6 && a.periodNs == b.periodNs;
}

struct Moment
{
    std::int64_t atNs;
    BeatLine seen;
    std::optional<BeatLine> followed;
    LineDoubt doubt;
    LineDoubt lasting;
};

// The pulse thread on the made-up clock: it asks at least every 20 ms, and
// at each planned pulse.
struct Run
{
    explicit Run(const Timeline &timeline)
    {
        GridPulsePlanner planner;
        BeatLineGuard guard;
        std::int64_t now = originNs;
        while (now < endNs) {
            const BeatLine seen = timeline(now);
            const std::optional<BeatLine> followed = guard.follow(seen);
            moments.push_back({now, seen, followed, guard.doubt(), guard.lastingDoubt(now)});
            planner.follow(followed);
            const std::optional<std::int64_t> due = planner.nextPulseNs(now);
            if (due && *due <= now && planner.takePulse(now))
                pulsesNs.push_back(now);
            std::int64_t next = now + pollNs;
            if (const std::optional<std::int64_t> pulse = planner.nextPulseNs(now))
                next = std::min(next, std::max(*pulse, now + 1));
            now = next;
        }
    }

    // The first moment at or after atNs.
    const Moment &at(std::int64_t atNs) const
    {
        for (const Moment &moment : moments) {
            if (moment.atNs >= atNs)
                return moment;
        }
        return moments.back();
    }

    std::vector<Moment> moments;
    std::vector<std::int64_t> pulsesNs;
};

QString describe(const Moment &moment)
{
    return QStringLiteral("at %1 ms: seen beat %2 at %3 BPM, doubt %4")
        .arg(double(moment.atNs - originNs) / ms)
        .arg(moment.seen.beatAt, 0, 'f', 4)
        .arg(moment.seen.bpm(), 0, 'f', 1)
        .arg(int(moment.doubt));
}

} // namespace

Q_DECLARE_METATYPE(Timeline)
Q_DECLARE_METATYPE(LineDoubt)

class TestBeatLineGuard : public QObject
{
    Q_OBJECT

private slots:
    void brokenTimelines_data()
    {
        QTest::addColumn<Timeline>("timeline");
        // Why the broken part is not followed, 200 ms into it.
        QTest::addColumn<LineDoubt>("doubt");
        // When the broken part is followed all the same (it is steady on a
        // new phase); -1: never.
        QTest::addColumn<int>("brokenFollowedFromMs");

        // The same beats, sent again from two beats on.
        QTest::newRow("Link: a sane timeline")
            << linkSession(linkTimes, 2'000'000, originNs / 1000 + 1'000'000) << LineDoubt::None << 1000;
        QTest::newRow("Link: time origin INT64_MIN")
            << linkSession(linkTimes, 1'000'000, int64Min) << LineDoubt::BeatStandsStill << -1;
        QTest::newRow("Link: time origin INT64_MAX")
            << linkSession(linkTimes, 1'000'000, int64Max) << LineDoubt::BeatStandsStill << -1;
        QTest::newRow("Link: beat origin INT64_MAX")
            << linkSession(linkTimes, int64Max, originNs / 1000) << LineDoubt::BeatStandsStill << -1;
        QTest::newRow("tempo 0") << plain([](std::int64_t now) {
            return BeatLine{now, goodLine.beatAtNs(now), std::numeric_limits<double>::infinity()};
        }) << LineDoubt::TempoOutOfRange << -1;
        QTest::newRow("tempo 10") << plain([](std::int64_t now) {
            return BeatLine{now, goodLine.beatAtNs(brokenFromNs) + double(now - brokenFromNs) / (6000.0 * ms), 6000.0 * ms};
        }) << LineDoubt::TempoOutOfRange << -1;
        QTest::newRow("tempo 5000") << plain([](std::int64_t now) {
            return BeatLine{now, goodLine.beatAtNs(brokenFromNs) + double(now - brokenFromNs) / (12.0 * ms), 12.0 * ms};
        }) << LineDoubt::TempoOutOfRange << -1;
        QTest::newRow("not a number") << plain([](std::int64_t now) {
            return BeatLine{now, std::nan(""), goodLine.periodNs};
        }) << LineDoubt::TempoOutOfRange << -1;
        QTest::newRow("a beat that stands still") << plain([](std::int64_t now) {
            return BeatLine{now, goodLine.beatAtNs(brokenFromNs), goodLine.periodNs};
        }) << LineDoubt::BeatStandsStill << -1;
        QTest::newRow("a beat that crawls at a tenth of its tempo") << plain([](std::int64_t now) {
            return BeatLine{now, goodLine.beatAtNs(brokenFromNs) + double(now - brokenFromNs) / (5000.0 * ms), goodLine.periodNs};
        }) << LineDoubt::BeatStandsStill << -1;
        QTest::newRow("a beat that jumps about") << plain([](std::int64_t now) {
            return sampleOf(BeatLine{goodLine.atNs, (now / (30 * ms)) % 2 == 0 ? 0.0 : 0.4, goodLine.periodNs}, now);
        }) << LineDoubt::BeatJumps << -1;
        // Steady again after the jump: followed half a second later, as a
        // session's phase is when Lumora joins it.
        QTest::newRow("a beat that jumps back and runs on") << plain([](std::int64_t now) {
            return sampleOf(BeatLine{goodLine.atNs, -1.5, goodLine.periodNs}, now);
        }) << LineDoubt::BeatJumps << 1500;
    }

    void brokenTimelines()
    {
        QFETCH(Timeline, timeline);
        QFETCH(LineDoubt, doubt);
        QFETCH(int, brokenFollowedFromMs);
        const Run run(timeline);

        const Moment &into = run.at(brokenFromNs + 200 * ms);
        QVERIFY2(into.doubt == doubt, qPrintable(describe(into)));
        // Said only once it has lasted as long as a sane line needs to be
        // trusted: a phase move alone is never said.
        QVERIFY2(into.lasting == LineDoubt::None, qPrintable(describe(into)));
        const Moment &lasted = run.at(brokenFromNs + BeatLineGuard::trustAfterNs + pollNs);
        QVERIFY2(lasted.lasting == (brokenFollowedFromMs < 0 ? doubt : LineDoubt::None), qPrintable(describe(lasted)));
        QVERIFY2(run.moments.back().lasting == LineDoubt::None, qPrintable(describe(run.moments.back())));
        for (const Moment &moment : run.moments) {
            QVERIFY(moment.followed);
            const bool onSource = sameBeats(*moment.followed, moment.seen, moment.atNs);
            const bool brokenFollowed = brokenFollowedFromMs >= 0
                                        && moment.atNs >= originNs + std::int64_t(brokenFollowedFromMs) * ms + pollNs;
            if (moment.atNs < brokenFromNs) {
                QVERIFY2(onSource, qPrintable(describe(moment)));
            } else if (moment.atNs < saneAgainNs) {
                if (brokenFollowed)
                    QVERIFY2(onSource && moment.doubt == LineDoubt::None, qPrintable(describe(moment)));
                else if (brokenFollowedFromMs < 0)
                    // The last good line runs on, phase and tempo.
                    QVERIFY2(sameBeats(*moment.followed, goodLine, moment.atNs) && moment.doubt != LineDoubt::None,
                             qPrintable(describe(moment)));
            } else if (moment.atNs >= saneAgainNs + BeatLineGuard::trustAfterNs + pollNs) {
                QVERIFY2(onSource && moment.doubt == LineDoubt::None, qPrintable(describe(moment)));
            } else if (moment.atNs < saneAgainNs + BeatLineGuard::trustAfterNs && brokenFollowedFromMs != 1000) {
                // Not before it has held for half a second.
                QVERIFY2(!onSource && moment.doubt != LineDoubt::None, qPrintable(describe(moment)));
            }
        }

        if (brokenFollowedFromMs < 0) {
            // Pulse for pulse on the good line's beats, half a tick early,
            // until the sane line is followed.
            QList<double> heldPulsesMs;
            for (std::int64_t pulse : run.pulsesNs) {
                if (pulse >= brokenFromNs && pulse < saneAgainNs + BeatLineGuard::trustAfterNs)
                    heldPulsesMs << double(pulse - originNs) / ms;
            }
            QCOMPARE(heldPulsesMs, (QList<double>{1495, 1995, 2495, 2995, 3495}));
        }
        // Once the sane line is followed: a pulse on each of its beats.
        const std::int64_t followedNs = saneAgainNs + BeatLineGuard::trustAfterNs + pollNs;
        const BeatLine &sane = run.moments.back().seen;
        int onBeats = 0;
        for (std::int64_t pulse : run.pulsesNs) {
            if (pulse < followedNs)
                continue;
            const double beat = sane.beatAtNs(pulse + 5 * ms);
            QVERIFY2(std::fabs(beat - std::round(beat)) < 1e-6, qPrintable(QString::number(beat, 'f', 6)));
            ++onBeats;
        }
        QCOMPARE(onBeats, int(double(endNs - followedNs) / sane.periodNs));
    }
};

QTEST_GUILESS_MAIN(TestBeatLineGuard)
#include "tst_beatlineguard.moc"
