// The built program listens to what a sound server plays, while a track is
// played into its output: through libpulse from the output's monitor, as it
// would to what the computer plays, and through Qt Multimedia from a line
// input that the server makes of the same sound.
//
// When the sound reaches the server's output is not known to the test: the
// track is loaded into the server first (half a second and more on a loaded
// machine) and the server buffers. So the track's beats are placed by the one
// shift (0 to 2 s) that best fits the steps, the smallest of equals (a shift
// by a whole beat more can match as many steps when one follows the music's
// end); the steps must then hit the beats as the file-input test requires of
// its tracks.

#include "tests/audio/soundserver.h"
#include "tests/audio/trackrun.h"

#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr double musicSeconds = 8;
constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t longestShiftNs = 2000 * ms;

std::vector<std::int64_t> dataWritesSince(dlportio::SimPort &port, std::uint64_t &cursor, std::uint64_t &lost)
{
    std::vector<std::int64_t> steps;
    const dlportio::RegisterWrites writes = port.readWrites(cursor);
    lost += writes.lost;
    for (const dlportio::RegisterWrite &write : writes.writes) {
        if (write.address == dlportio::dataAddress)
            steps.push_back(std::int64_t(write.timeNs));
    }
    return steps;
}

// Each step's distance from the nearest beat, in ms, for a failure's message.
QString offsetsText(const Track &track, std::int64_t firstBeatAtNs, const std::vector<std::int64_t> &steps)
{
    QStringList offsets;
    for (std::int64_t step : steps) {
        std::int64_t nearest = INT64_MAX;
        for (double beat : track.beatSeconds) {
            const std::int64_t offset = step - (firstBeatAtNs + std::int64_t(beat * 1e9));
            if (std::llabs(offset) < std::llabs(nearest))
                nearest = offset;
        }
        offsets << QString::number(double(nearest) / ms, 'f', 1);
    }
    return offsets.join(QLatin1Char(' '));
}

} // namespace

class TestSoundSyncServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(server.start(), QString());
        qputenv("PULSE_SERVER", server.address().toUtf8());
    }

    void stepsOnTheBeatOfWhatIsPlayed_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("monitor of the output") << QStringLiteral("monitor:") + server.monitorSource();
        QTest::newRow("Qt input") << QStringLiteral("qt:") + QString::fromLatin1(SoundServer::lineName);
    }

    void stepsOnTheBeatOfWhatIsPlayed()
    {
        QFETCH(QString, input);

        TrackSpec spec;
        spec.name = QStringLiteral("drums-128");
        spec.sound = TrackSpec::Sound::DrumLoop;
        spec.bpm = 128;
        spec.musicSeconds = musicSeconds;
        const Track track = makeTrack(spec);

        ProgramRun run(ProgramRun::Output::ErrorsOnly);
        QCOMPARE(run.setUpError(), QString());
        const QString file = run.directory() + QStringLiteral("/track.wav");
        QCOMPARE(writeTrackWav(track, file), QString());
        QVariantMap settings = stepOnPulsesOnly();
        settings.insert(QStringLiteral("Sound Sync"), 1);
        settings.insert(QStringLiteral("Sound Sync Input"), input);
        QVERIFY(run.prepareSettings(settings));
        run.captureErrors();
        QCOMPARE(run.start(QStringLiteral(LUMORA_PROGRAM)), QString());
        // The program connects to the server in the background: listening once
        // its record stream is there (a source output of the server).
        QVERIFY2(waitUntil([] {
                     QProcess pactl;
                     pactl.start(QStringLiteral("pactl"), {"list", "short", "source-outputs"});
                     return pactl.waitForFinished(5000) && !pactl.readAllStandardOutput().trimmed().isEmpty();
                 }, 30000), "the program opened no record stream on the sound server");

        std::uint64_t cursor = run.port().writeCount();
        std::uint64_t lost = 0;
        const std::int64_t playedAt = std::int64_t(dlportio::monotonicNowNs());
        QCOMPARE(server.play(file), QString());
        // Collected up to the last moment a step can count: the last beat at
        // the longest shift.
        const std::int64_t lastCountedNs =
            playedAt + longestShiftNs + std::int64_t(track.beatSeconds.back() * 1e9) + 70 * ms;
        std::vector<std::int64_t> steps;
        while (std::int64_t(dlportio::monotonicNowNs()) < lastCountedNs) {
            QThread::msleep(100);
            const auto more = dataWritesSince(run.port(), cursor, lost);
            steps.insert(steps.end(), more.begin(), more.end());
        }
        const QByteArray errors = run.errorOutput();
        QCOMPARE(run.terminate(), QString());
        QCOMPARE(lost, std::uint64_t(0));
        QVERIFY2(!errors.contains("sound sync off"), errors.constData());

        BeatScore best;
        std::int64_t bestShift = 0;
        for (std::int64_t shift = 0; shift <= longestShiftNs; shift += ms) {
            std::vector<std::int64_t> beats;
            for (double beat : track.beatSeconds)
                beats.push_back(playedAt + shift + std::int64_t(beat * 1e9));
            const BeatScore score = scoreSteps(beats, steps);
            if (score.fMeasure > best.fMeasure
                || (score.fMeasure == best.fMeasure && score.lockedMeanAbsMs < best.lockedMeanAbsMs)) {
                best = score;
                bestShift = shift;
            }
        }
        qInfo("server delay %lld ms: beats %d steps %d hits %d F %.3f locked |offset| %.1f ms",
              static_cast<long long>(bestShift / ms), best.beats, best.steps, best.hits, best.fMeasure,
              best.lockedMeanAbsMs);
        QVERIFY2(best.fMeasure >= 0.9, qPrintable(QStringLiteral("F %1").arg(best.fMeasure)));
        QVERIFY2(best.lockedMeanAbsMs <= 15, qPrintable(QStringLiteral("%1 ms; steps after their beat: %2")
                                                            .arg(best.lockedMeanAbsMs)
                                                            .arg(offsetsText(track, playedAt + bestShift, steps))));
    }

private:
    SoundServer server;
};

QTEST_GUILESS_MAIN(TestSoundSyncServer)
#include "tst_soundsync_server.moc"
