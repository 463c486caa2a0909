// Lumora in a Link session with real peers, all in the network namespace
// this test runs in (ctest starts it through tests/support/private-network.sh):
// LinkHut at 128 BPM, the independent peer whose tempo the operator changes,
// and the probe, a peer on the same library that records the session's beat
// times. The built program runs on a simulated port; its steps are the
// data-register writes. The bounds here are generous, for a busy machine, yet
// a step off the session's phase (a wrong bar, a beat late) fails them;
// bench/link_bench measures the same runs closely.

#include "tests/audio/trackrun.h"
#include "tests/link/linkpeers.h"
#include "tests/link/lumoraonlink.h"
#include "tests/support/privatenetwork.h"
#include "tests/support/programrun.h"

#include <QTest>

#include <cmath>
#include <optional>

namespace {

constexpr int joinTimeoutMs = 5000;
constexpr double largestOffsetMs = 25;
constexpr std::int64_t msNs = 1'000'000;

// A program of a test before that failed was killed, not ended: Link lets
// it go only after its peers hear nothing of it for some seconds.
constexpr int leaveTimeoutMs = 15000;

QString described(const StepOffsets &offsets)
{
    QStringList each;
    for (double offset : offsets.offsetsMs)
        each << QString::number(offset, 'f', 1);
    return QStringLiteral("%1 steps for %2 beats, offsets (ms): %3")
        .arg(offsets.steps)
        .arg(offsets.beats)
        .arg(each.join(QLatin1Char(' ')));
}

} // namespace

class TestLinkSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString outside = privateNetworkProblem();
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
        QCOMPARE(jack.start(), QString());
        QCOMPARE(linkHut.start(128), QString());
        QCOMPARE(probe.start(), QString());
        QVERIFY2(waitUntil([this] { probe.poll(); return probe.peers() == 1 && probe.tempo() == 128; }, joinTimeoutMs),
                 qPrintable(QStringLiteral("the probe sees %1 peers at %2 BPM, LinkHut %3 peers at %4 BPM").arg(probe.peers()).arg(probe.tempo()).arg(linkHut.peers()).arg(linkHut.tempo())));
    }

    void joinsAndStepsOnTheBeats_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<int>("beatsPerPulse");
        QTest::newRow("--link, every beat") << QStringList{"--link"} << stepOnPulsesOnly() << 1;
        QVariantMap everyBar = stepOnPulsesOnly();
        everyBar.insert({{"Sound Sync", 1}, {"Sound Sync Source", "link"}, {"Sound Sync Division", 4}});
        QTest::newRow("stored choice, every bar, on the session's bar start") << QStringList{} << everyBar << 4;
        QVariantMap everySecond = stepOnPulsesOnly();
        everySecond.insert({{"Sound Sync", 1}, {"Sound Sync Source", "link"}, {"Sound Sync Division", 2}});
        QTest::newRow("stored choice, every second beat") << QStringList{} << everySecond << 2;
    }

    void joinsAndStepsOnTheBeats()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QVariantMap, settings);
        QFETCH(int, beatsPerPulse);
        QVERIFY2(waitUntil([this] { probe.poll(); return probe.peers() == 1; }, leaveTimeoutMs),
                 "a program of a test before is still in the session");
        LumoraOnLink lumora;
        QCOMPARE(lumora.start(arguments, settings, QStringLiteral(LUMORA_PROGRAM)), QString());
        QVERIFY2(waitUntil([&] { probe.poll(); return probe.peersReachedNs(2, *lumora.startNs).has_value(); },
                           joinTimeoutMs),
                 "Lumora did not join the session");
        qInfo("joined %.0f ms after Link was switched on",
              double(*probe.peersReachedNs(2, *lumora.startNs) - *lumora.startNs) / 1e6);
        QCOMPARE(linkHut.tempo(), 128.0);  // Lumora left the session's tempo alone

        lumora.collectFor(1000);  // the session's timeline settles
        const std::int64_t fromNs = std::int64_t(dlportio::monotonicNowNs());
        lumora.collectFor(4 * 1000);
        probe.poll();
        const std::int64_t untilNs = std::int64_t(dlportio::monotonicNowNs()) - 100 * msNs;
        const StepOffsets offsets = offsetsFromBeats(lumora.steps, probe.beats(), beatsPerPulse, fromNs, untilNs);
        qInfo("%s", qPrintable(described(offsets)));
        QVERIFY2(offsets.beats >= 8 / beatsPerPulse, qPrintable(described(offsets)));
        QVERIFY2(std::abs(offsets.steps - offsets.beats) <= 1, qPrintable(described(offsets)));
        QVERIFY2(offsets.largestAbsMs <= largestOffsetMs, qPrintable(described(offsets)));

        QCOMPARE(lumora.run.terminate(), QString());
        QVERIFY2(waitUntil([this] { probe.poll(); return probe.peers() == 1; }, joinTimeoutMs), "Lumora did not leave");
    }

    // A host without any network interface up: one line says Link plays
    // alone, and the steps go on at Link's own tempo.
    void withoutANetworkInterfaceTheShowPlaysOn()
    {
        LumoraOnLink lumora;
        // A network namespace of its own inside this one: its loopback is down.
        QCOMPARE(lumora.start({QStringLiteral("-n"), QStringLiteral(LUMORA_PROGRAM), QStringLiteral("--link")},
                              stepOnPulsesOnly(), QStringLiteral("unshare")),
                 QString());
        const QByteArray errors = lumora.run.errorOutput();
        QCOMPARE(errors.count("Link plays alone: no network interface is up"), 1);
        lumora.collectFor(3000);
        QVERIFY2(lumora.steps.size() >= 5, qPrintable(QStringLiteral("%1 steps").arg(lumora.steps.size())));
        for (std::size_t i = 1; i < lumora.steps.size(); ++i)
            QVERIFY2(std::abs(double(lumora.steps[i] - lumora.steps[i - 1]) / 1e6 - 500) <= 2 * largestOffsetMs,
                     qPrintable(QStringLiteral("a step %1 ms after the one before")
                                    .arg(double(lumora.steps[i] - lumora.steps[i - 1]) / 1e6)));
        QCOMPARE(lumora.run.terminate(), QString());
    }

    // Last: the peers leave. A new tempo on LinkHut is followed within a
    // beat; with the peers gone, the last tempo runs on.
    void followsATempoChangeThenPlaysOnAlone()
    {
        QVERIFY2(waitUntil([this] { probe.poll(); return probe.peers() == 1; }, leaveTimeoutMs),
                 "a program of a test before is still in the session");
        LumoraOnLink lumora;
        QCOMPARE(lumora.start({QStringLiteral("--link")}, stepOnPulsesOnly(), QStringLiteral(LUMORA_PROGRAM)),
                 QString());
        QVERIFY2(waitUntil([this] { probe.poll(); return probe.peers() == 2; }, joinTimeoutMs),
                 "Lumora did not join the session");
        lumora.collectFor(1500);

        QCOMPARE(linkHut.setTempo(132), QString());
        QVERIFY(waitUntil([this] { probe.poll(); return probe.tempoReachedNs(132).has_value(); }, joinTimeoutMs));
        const std::int64_t changedNs = *probe.tempoReachedNs(132);
        lumora.collectFor(4000);
        probe.poll();
        const std::int64_t untilNs = std::int64_t(dlportio::monotonicNowNs()) - 100 * msNs;
        // From one beat of the new tempo after the change on.
        const std::int64_t beatNs = std::llround(60e9 / 132);
        const StepOffsets offsets = offsetsFromBeats(lumora.steps, probe.beats(), 1, changedNs + beatNs, untilNs);
        qInfo("after the change: %s", qPrintable(described(offsets)));
        QVERIFY2(offsets.beats >= 6 && std::abs(offsets.steps - offsets.beats) <= 1, qPrintable(described(offsets)));
        QVERIFY2(offsets.largestAbsMs <= largestOffsetMs, qPrintable(described(offsets)));

        QVERIFY(linkHut.quit());
        probe.stop();
        lumora.collectFor(500);
        const std::size_t alone = lumora.steps.size();
        lumora.collectFor(3000);
        QVERIFY2(lumora.steps.size() - alone >= 5, qPrintable(QStringLiteral("%1 steps alone").arg(lumora.steps.size() - alone)));
        for (std::size_t i = alone + 1; i < lumora.steps.size(); ++i) {
            const double intervalMs = double(lumora.steps[i] - lumora.steps[i - 1]) / 1e6;
            QVERIFY2(std::abs(intervalMs - 60e3 / 132) <= 2 * largestOffsetMs,
                     qPrintable(QStringLiteral("a step %1 ms after the one before").arg(intervalMs)));
        }
        QCOMPARE(lumora.run.terminate(), QString());
    }

private:
    JackServer jack;
    LinkHut linkHut{jack};
    LinkProbe probe{QStringLiteral(LUMORA_LINK_PROBE)};
};

QTEST_GUILESS_MAIN(TestLinkSession)
#include "tst_link_session.moc"
