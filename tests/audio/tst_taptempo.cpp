// Tap tempo on a made-up clock: the tempo of the last four intervals, the
// phase of the last tap, a pause of more than two seconds starting the count
// again, and the tempo held to 40..240 beats per minute.

#include "audio/taptempo.h"

#include <QTest>

#include <optional>

Q_DECLARE_METATYPE(std::optional<double>)

namespace {
constexpr std::int64_t ms = 1'000'000;
}

class TestTapTempo : public QObject
{
    Q_OBJECT

private slots:
    void tempoAndPhase_data()
    {
        // Tap times in ms, and the tempo the last tap makes (none: no grid).
        QTest::addColumn<QList<int>>("tapsMs");
        QTest::addColumn<std::optional<double>>("bpm");
        QTest::newRow("one tap") << QList<int>{1000} << std::optional<double>();
        QTest::newRow("two taps are not enough") << QList<int>{1000, 1500} << std::optional<double>();
        QTest::newRow("three taps, 120") << QList<int>{1000, 1500, 2000} << std::optional<double>(120);
        QTest::newRow("five taps, 128") << QList<int>{0, 469, 938, 1406, 1875} << std::optional<double>(128);
        QTest::newRow("uneven taps: their mean")
            << QList<int>{0, 430, 870, 1320, 1780} << std::optional<double>(60000.0 / 445);
        QTest::newRow("only the last four intervals count")
            << QList<int>{0, 1000, 1500, 2000, 2500, 3000} << std::optional<double>(120);
        QTest::newRow("a pause over 2 s starts again: two taps are not enough")
            << QList<int>{0, 500, 1000, 3001, 3501} << std::optional<double>();
        QTest::newRow("a pause over 2 s starts again: the new taps alone")
            << QList<int>{0, 300, 600, 2601, 3201, 3801} << std::optional<double>(100);
        QTest::newRow("a pause of 2 s exactly still counts, too slow: 40")
            << QList<int>{0, 2000, 4000} << std::optional<double>(40);
        QTest::newRow("slower than 40: 40") << QList<int>{0, 1700, 3400} << std::optional<double>(40);
        QTest::newRow("faster than 240: 240") << QList<int>{0, 200, 400, 600} << std::optional<double>(240);
        QTest::newRow("240 itself") << QList<int>{0, 250, 500} << std::optional<double>(240);
        QTest::newRow("40 itself") << QList<int>{0, 1500, 3000} << std::optional<double>(40);
        QTest::newRow("a clock that went back starts again")
            << QList<int>{5000, 5500, 6000, 1000, 1500} << std::optional<double>();
    }

    void tempoAndPhase()
    {
        QFETCH(QList<int>, tapsMs);
        QFETCH(std::optional<double>, bpm);
        TapTempo tapTempo;
        std::optional<TappedGrid> grid;
        for (int tapMs : tapsMs)
            grid = tapTempo.tap(std::int64_t(tapMs) * ms);
        QCOMPARE(grid.has_value(), bpm.has_value());
        if (!grid)
            return;
        QVERIFY2(std::abs(grid->bpm() - *bpm) <= 0.5, qPrintable(QStringLiteral("%1 BPM").arg(grid->bpm())));
        // The last tap is a beat of the grid.
        QCOMPARE(grid->beatNs, std::int64_t(tapsMs.last()) * ms);
        QCOMPARE(60e9 / grid->periodNs, grid->bpm());
    }

    // Each tap after the third makes a grid anew, its phase the newest tap.
    void everyTapAfterTheThirdMovesThePhase()
    {
        TapTempo tapTempo;
        QVERIFY(!tapTempo.tap(0));
        QVERIFY(!tapTempo.tap(500 * ms));
        const std::optional<TappedGrid> third = tapTempo.tap(1000 * ms);
        QVERIFY(third);
        QCOMPARE(third->beatNs, 1000 * ms);
        const std::optional<TappedGrid> fourth = tapTempo.tap(1520 * ms);
        QVERIFY(fourth);
        QCOMPARE(fourth->beatNs, 1520 * ms);
        QCOMPARE(fourth->periodNs, 1520.0 * ms / 3);
    }
};

QTEST_GUILESS_MAIN(TestTapTempo)
#include "tst_taptempo.moc"
