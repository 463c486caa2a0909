// Lumora following Link alone, in the network namespace this test runs in,
// beside a hostile peer that claims Lumora's session with timelines that no
// sane peer sends: time origins at the ends of Link's 64-bit range, a beat
// origin at its top. Link itself adopts them; Lumora keeps stepping at the
// last good tempo, on the same phase, and follows the session again once it
// carries a sane timeline.

#include "tests/link/linkforger.h"
#include "tests/link/lumoraonlink.h"
#include "tests/audio/trackrun.h"
#include "tests/support/privatenetwork.h"
#include "tests/support/programrun.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

constexpr std::int64_t msNs = 1'000'000;
constexpr int hearTimeoutMs = 5000;
// Lumora starts its own session at 120 BPM.
constexpr double startBeatMs = 500;
constexpr double afterBeatMs = 600;
// A step this far from its place is off the beat; the flywheel keeps the
// phase, so the steps stay far closer than this.
constexpr double stepToleranceMs = 40;
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
// A beat origin one beat above the session's, more with each message: Link
// adopts a peer's timeline only when its beat origin is larger.
constexpr qint64 above = 0;
constexpr std::int64_t beatMicros = 1'000'000;

// The intervals between the steps from fromNs on that are not beatMs apart.
QStringList offIntervals(const std::vector<std::int64_t> &steps, std::int64_t fromNs, std::int64_t untilNs,
                         double beatMs, int *judged)
{
    QStringList off;
    *judged = 0;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        if (steps[i - 1] < fromNs || steps[i] > untilNs)
            continue;
        ++*judged;
        const double intervalMs = double(steps[i] - steps[i - 1]) / 1e6;
        if (std::fabs(intervalMs - beatMs) > stepToleranceMs)
            off << QString::number(intervalMs, 'f', 1);
    }
    return off;
}

} // namespace

class TestLinkForged : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString outside = privateNetworkProblem();
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
        QCOMPARE(forger.start(), QString());
    }

    void forgedTimelinesDoNotStopTheSteps_data()
    {
        // Each message's time origin, 250 ms apart, and the beat origin.
        QTest::addColumn<QList<qint64>>("timeOrigins");
        QTest::addColumn<qint64>("beatOrigin");
        QTest::newRow("time origin INT64_MIN, once") << QList<qint64>{int64Min} << above;
        QTest::newRow("time origin INT64_MAX, once") << QList<qint64>{int64Max} << above;
        QTest::newRow("beat origin INT64_MAX, once") << QList<qint64>{0} << int64Max;
        QTest::newRow("both ends, again and again")
            << QList<qint64>{int64Min, int64Max, int64Min, int64Max, int64Min, int64Max, int64Min, int64Max,
                             int64Min, int64Max, int64Min, int64Max}
            << above;
    }

    void forgedTimelinesDoNotStopTheSteps()
    {
        QFETCH(QList<qint64>, timeOrigins);
        QFETCH(qint64, beatOrigin);
        LumoraOnLink lumora;
        QCOMPARE(lumora.start({QStringLiteral("--link")}, stepOnPulsesOnly(), QStringLiteral(LUMORA_PROGRAM)),
                 QString());
        const std::optional<HeardPeer> heard = hearLumora();
        QVERIFY2(heard, "Lumora sent no alive message");
        lumora.collectFor(1500);

        const std::int64_t forgedNs = std::int64_t(dlportio::monotonicNowNs());
        std::int64_t nextOrigin = heard->timeline.beatOrigin;
        for (qint64 timeOrigin : timeOrigins) {
            nextOrigin += beatMicros;
            WireTimeline forged = heard->timeline;
            forged.timeOrigin = timeOrigin;
            forged.beatOrigin = beatOrigin == above ? nextOrigin : beatOrigin;
            QCOMPARE(forger.claim(heard->sessionId, forged), QString());
            lumora.collectFor(250);
        }
        lumora.collectFor(4000);
        const std::int64_t untilNs = std::int64_t(dlportio::monotonicNowNs());

        // From a step before the first message on: no step lost, none moved.
        int judged = 0;
        const QStringList off = offIntervals(lumora.steps, forgedNs - std::int64_t(startBeatMs) * msNs, untilNs,
                                             startBeatMs, &judged);
        QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("intervals off %1 ms (ms): %2").arg(startBeatMs).arg(off.join(' '))));
        const int wanted = int(double(untilNs - forgedNs) / 1e6 / startBeatMs) - 1;
        QVERIFY2(judged >= wanted, qPrintable(QStringLiteral("%1 intervals, %2 wanted").arg(judged).arg(wanted)));
        QCOMPARE(lumora.run.terminate(), QString());
    }

    // A sane timeline claimed over the broken one (a larger beat origin, at
    // 100 BPM) is followed again within the guard's hold.
    void aSaneTimelineIsFollowedAgain()
    {
        LumoraOnLink lumora;
        QCOMPARE(lumora.start({QStringLiteral("--link")}, stepOnPulsesOnly(), QStringLiteral(LUMORA_PROGRAM)),
                 QString());
        const std::optional<HeardPeer> heard = hearLumora();
        QVERIFY2(heard, "Lumora sent no alive message");
        lumora.collectFor(1000);
        WireTimeline broken = heard->timeline;
        broken.beatOrigin += beatMicros;
        broken.timeOrigin = int64Min;
        QCOMPARE(forger.claim(heard->sessionId, broken), QString());
        const std::int64_t brokenNs = std::int64_t(dlportio::monotonicNowNs());
        lumora.collectFor(2000);

        WireTimeline sane = heard->timeline;
        sane.beatOrigin += 2 * beatMicros;
        sane.microsPerBeat = std::int64_t(afterBeatMs) * 1000;
        QCOMPARE(forger.claim(heard->sessionId, sane), QString());
        const std::int64_t saneNs = std::int64_t(dlportio::monotonicNowNs());
        lumora.collectFor(4000);
        const std::int64_t untilNs = std::int64_t(dlportio::monotonicNowNs());

        int judged = 0;
        QStringList off = offIntervals(lumora.steps, brokenNs - std::int64_t(startBeatMs) * msNs, saneNs, startBeatMs,
                                       &judged);
        QVERIFY2(off.isEmpty() && judged >= 3, qPrintable(QStringLiteral("while broken: %1 intervals, off: %2").arg(judged).arg(off.join(' '))));
        // Followed again within 1.5 s: from then on, a step every 600 ms.
        off = offIntervals(lumora.steps, saneNs + 1500 * msNs, untilNs, afterBeatMs, &judged);
        QVERIFY2(off.isEmpty() && judged >= 3, qPrintable(QStringLiteral("when sane again: %1 intervals, off: %2").arg(judged).arg(off.join(' '))));
        QCOMPARE(lumora.run.terminate(), QString());
    }

private:
    // Lumora's alive message: its session and its timeline.
    std::optional<HeardPeer> hearLumora() { return forger.hearPeer(hearTimeoutMs); }

    LinkForger forger;
};

QTEST_GUILESS_MAIN(TestLinkForged)
#include "tst_link_forged.moc"
