// Pulses on the beats of a beat source that knows its beats ahead, on a
// made-up clock: each half a tick before its beat, every beat, every second
// beat or every bar counted from the bar's start, none given twice when the
// line moves a little, none given late, a new tempo followed at once.

#include "audio/gridpulseplanner.h"

#include <QTest>

#include <functional>

namespace {

constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t halfTickNs = 5 * ms;

// A pulse thread waking every millisecond from fromMs to untilMs, the
// planner following line(now) at each wake-up: the times pulses were given, in ms.
QList<double> pulsesGiven(GridPulsePlanner &planner, const std::function<std::optional<BeatLine>(std::int64_t)> &line,
                          int fromMs, int untilMs, int wakeEveryMs = 1)
{
    QList<double> given;
    for (std::int64_t now = std::int64_t(fromMs) * ms; now <= std::int64_t(untilMs) * ms; now += wakeEveryMs * ms) {
        planner.follow(line(now));
        const std::optional<std::int64_t> due = planner.nextPulseNs(now);
        if (due && *due <= now && planner.takePulse(now))
            given << double(now) / ms;
    }
    return given;
}

BeatLine lineOf(double beatAtZero, double periodMs)
{
    return BeatLine{0, beatAtZero, periodMs * ms};
}

} // namespace

class TestGridPulsePlanner : public QObject
{
    Q_OBJECT

private slots:
    void pulsesOnTheBeats_data()
    {
        QTest::addColumn<double>("beatAtZero");
        QTest::addColumn<double>("periodMs");
        QTest::addColumn<int>("division");
        QTest::addColumn<QList<double>>("pulsesMs");
        // Beats at 0, 500, 1000, ... ms; beat 0 starts a bar.
        QTest::newRow("120 BPM, every beat") << 0.0 << 500.0 << 1 << QList<double>{495, 995, 1495, 1995};
        QTest::newRow("every second beat, from the bar's start")
            << 0.0 << 500.0 << 2 << QList<double>{995, 1995};
        QTest::newRow("every second beat, the bar one beat on")
            << 1.0 << 500.0 << 2 << QList<double>{495, 1495};
        QTest::newRow("every bar, the bar starting at 1500 ms")
            << 1.0 << 500.0 << 4 << QList<double>{1495};
        QTest::newRow("every bar, beats before the first bar start") << -2.5 << 400.0 << 4
                                                                     << QList<double>{995};
        QTest::newRow("128 BPM, beat 7.5 at zero")
            << 7.5 << 468.75 << 1 << QList<double>{229.375, 698.125, 1166.875, 1635.625};
    }

    void pulsesOnTheBeats()
    {
        QFETCH(double, beatAtZero);
        QFETCH(double, periodMs);
        QFETCH(int, division);
        QFETCH(QList<double>, pulsesMs);
        GridPulsePlanner planner;
        planner.setDivision(division);
        // The wake-ups fall on each pulse's own time, as the thread's do.
        QList<double> given;
        std::int64_t now = 100 * ms;
        planner.follow(lineOf(beatAtZero, periodMs));
        while (now <= 2000 * ms) {
            if (planner.takePulse(now))
                given << double(now) / ms;
            const std::optional<std::int64_t> due = planner.nextPulseNs(now);
            QVERIFY(due);
            now = std::max(now + 1, std::min(*due, now + 20 * ms));
        }
        QCOMPARE(given, pulsesMs);
    }

    // A session's line wobbles by a few ms as the clocks are measured again:
    // each beat is given once.
    void aLineThatWobblesGivesEachBeatOnce()
    {
        GridPulsePlanner planner;
        const QList<double> given = pulsesGiven(planner, [](std::int64_t now) {
            const double wobbleMs = (now / (7 * ms)) % 2 == 0 ? 3 : -3;
            return BeatLine{now, double(now) / (500.0 * ms) - wobbleMs / 500.0, 500.0 * ms};
        }, 100, 2100);
        QCOMPARE(given.size(), 4);
        for (int i = 0; i < given.size(); ++i)
            QVERIFY2(std::abs(given[i] - (495 + 500 * i)) <= 4, qPrintable(QString::number(given[i])));
    }

    // The line moves a beat a good part of a beat later (the operator tapped
    // late): the beat given just before is not given again.
    void aBeatMovedLaterIsNotGivenAgain()
    {
        GridPulsePlanner planner;
        const QList<double> given = pulsesGiven(planner, [](std::int64_t now) {
            return now < 1000 * ms ? lineOf(0, 500) : BeatLine{1150 * ms, 2, 500.0 * ms};
        }, 0, 1700);
        QCOMPARE(given, (QList<double>{0, 495, 995, 1645}));
    }

    // A thread that wakes too late for a beat drops its pulse; the next beat comes on time.
    void aPulseTooLateIsDropped()
    {
        GridPulsePlanner planner;
        planner.follow(lineOf(0, 500));
        QVERIFY(planner.takePulse(-5 * ms));  // beat 0
        QVERIFY(!planner.takePulse(520 * ms - halfTickNs + GridPulsePlanner::latePulseNs));
        QCOMPARE(planner.nextPulseNs(550 * ms), std::optional<std::int64_t>(995 * ms));
        // Just in time for the beat at 1000 ms.
        QVERIFY(planner.takePulse(995 * ms + GridPulsePlanner::latePulseNs));
    }

    // A new tempo from the session is followed from the next beat on.
    void aNewTempoIsFollowedAtTheNextBeat()
    {
        GridPulsePlanner planner;
        const QList<double> given = pulsesGiven(planner, [](std::int64_t now) {
            // 120 BPM until 1100 ms (beat 2.2), then 150 BPM from there on.
            return now < 1100 * ms ? lineOf(0, 500) : BeatLine{1100 * ms, 2.2, 400.0 * ms};
        }, 0, 2400);
        QCOMPARE(given, (QList<double>{0, 495, 995, 1415, 1815, 2215}));
    }

    void noLineNoPulses()
    {
        GridPulsePlanner planner;
        planner.follow(std::nullopt);
        QCOMPARE(planner.nextPulseNs(0), std::nullopt);
        QVERIFY(!planner.takePulse(0));
    }
};

QTEST_GUILESS_MAIN(TestGridPulsePlanner)
#include "tst_gridpulseplanner.moc"
