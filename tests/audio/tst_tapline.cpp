// The tapped beat's pulses on a made-up clock: the pulse thread's passes with
// the operator's taps between them, as fast and as uneven as a hand or a
// stuck key gives them. Each tap moves the beat to itself; whatever the
// taps, no two pulses come closer than a beat of 240 BPM, and steady taps
// still step on every tap.

#include "audio/beatlineworker.h"
#include "audio/tapline.h"
#include "audio/taptempo.h"
#include "engine/sharedstate.h"
#include "tests/engine/fakeclock.h"

#include <QTest>

#include <algorithm>
#include <memory>

namespace {

constexpr std::int64_t shortestGapNs = 250 * ms;
constexpr std::int64_t afterTapsNs = 2000 * ms;

// count taps, everyMs apart, from fromMs on.
QList<int> tapsEvery(int fromMs, int count, int everyMs)
{
    QList<int> taps;
    for (int i = 0; i < count; ++i)
        taps << fromMs + i * everyMs;
    return taps;
}

struct TapRun
{
    std::vector<std::int64_t> pulsesNs;
    std::int64_t endNs = 0;
};

// The taps on the window's side, the passes on the pulse thread's, a
// millisecond apart at most; the pulses as the pass stores them.
TapRun tapThrough(const QList<int> &tapsMs, int beatsPerPulse = 1)
{
    SharedState shared;
    shared.synchro.store(1);
    FakeClock clock;
    BeatLineWorker worker(std::make_unique<TapLine>(), shared, clock);
    worker.setDivision(beatsPerPulse);
    TapRun run;
    run.endNs = std::int64_t(tapsMs.last()) * ms + afterTapsNs;
    qsizetype nextTap = 0;
    std::int64_t nextPassNs = 0;
    std::int64_t counted = 0;
    for (std::int64_t now = 0; now <= run.endNs; now += ms) {
        while (nextTap < tapsMs.size() && std::int64_t(tapsMs[nextTap]) * ms <= now)
            worker.source().tap(std::int64_t(tapsMs[nextTap++]) * ms);
        if (now < nextPassNs)
            continue;
        nextPassNs = worker.pass(now);
        if (worker.meter().pulses.load() != counted) {
            counted = worker.meter().pulses.load();
            run.pulsesNs.push_back(now);
            if (shared.syncPulse.exchange(0) != 1)
                qFatal("a pulse that did not reach the engine");
        }
    }
    return run;
}

std::int64_t closestGapNs(const std::vector<std::int64_t> &pulses)
{
    std::int64_t closest = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 1; i < pulses.size(); ++i)
        closest = std::min(closest, pulses[i] - pulses[i - 1]);
    return closest;
}

QString listed(const std::vector<std::int64_t> &pulses)
{
    QStringList each;
    for (std::int64_t pulse : pulses)
        each << QString::number(double(pulse) / ms);
    return each.join(' ');
}

} // namespace

class TestTapLine : public QObject
{
    Q_OBJECT

private slots:
    void noTwoStepsCloserThanAFastestBeat_data()
    {
        QTest::addColumn<QList<int>>("tapsMs");
        QTest::addColumn<int>("leastPulses");  // over the taps and the two seconds after them
        QTest::newRow("1000 taps 3 ms apart") << tapsEvery(0, 1000, 3) << 16;
        QTest::newRow("300 taps 10 ms apart") << tapsEvery(0, 300, 10) << 16;
        QTest::newRow("taps 100 ms apart") << tapsEvery(0, 40, 100) << 20;
        QTest::newRow("1 ms and 299 ms in turn") << [] {
            QList<int> taps;
            for (int i = 0; i < 20; ++i)
                taps << i * 300 << i * 300 + 1;
            return taps;
        }() << 20;
        QTest::newRow("steady at 120, then a burst 2 ms apart")
            << tapsEvery(0, 6, 500) + tapsEvery(2600, 200, 2) << 12;
        QTest::newRow("taps 260 ms apart, each a little late") << [] {
            QList<int> taps;
            for (int i = 0; i < 20; ++i)
                taps << i * 260 + (i % 3) * 7;
            return taps;
        }() << 16;
    }

    void noTwoStepsCloserThanAFastestBeat()
    {
        QFETCH(QList<int>, tapsMs);
        QFETCH(int, leastPulses);
        QCOMPARE(std::llround(60e9 / TapTempo::fastestBpm), shortestGapNs);
        const TapRun run = tapThrough(tapsMs);
        QVERIFY2(closestGapNs(run.pulsesNs) >= shortestGapNs, qPrintable(listed(run.pulsesNs)));
        QVERIFY2(int(run.pulsesNs.size()) >= leastPulses, qPrintable(listed(run.pulsesNs)));
    }

    // Steady taps step on the taps themselves: the floor holds nothing back.
    void steadyTapsStepOnEveryTap()
    {
        const QList<int> taps = tapsEvery(1000, 8, 400);
        const TapRun run = tapThrough(taps);
        // The third tap makes the tempo and steps at once; each tap after it
        // is foreseen, its pulse half a tick before it.
        std::vector<std::int64_t> onTaps;
        for (std::int64_t pulse : run.pulsesNs) {
            if (pulse <= std::int64_t(taps.last()) * ms)
                onTaps.push_back(pulse);
        }
        std::vector<std::int64_t> wanted{std::int64_t(taps[2]) * ms};
        for (qsizetype i = 3; i < taps.size(); ++i)
            wanted.push_back(std::int64_t(taps[i]) * ms - 5 * ms);
        QCOMPARE(listed(onTaps), listed(wanted));
    }

    // A typed tempo runs no faster than tapping can make.
    void aTypedTempoIsHeldTo240()
    {
        TapLine line;
        line.setTempo(600, 0);
        const std::optional<BeatLine> beats = line.lineAt(0);
        QVERIFY(beats);
        QCOMPARE(beats->bpm(), TapTempo::fastestBpm);
    }
};

QTEST_GUILESS_MAIN(TestTapLine)
#include "tst_tapline.moc"
