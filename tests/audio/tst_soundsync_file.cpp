// The built program plays generated tracks through --audio-file on the
// simulated port; its steps, read from the data-register writes, are scored
// against the tracks' known beats. A file whose name is not UTF-8 plays too.

#include "tests/audio/trackrun.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {
// Tracks of 12 s of music (15 s with the silence around it), a few at a time.
constexpr double musicSeconds = 12;
constexpr std::size_t runsAtOnce = 5;
constexpr double lowestFMeasure = 0.9;
constexpr double highestLockedOffsetMs = 15;
constexpr int fileStartTimeoutMs = 30000;
constexpr int stepsTimeoutMs = 10000;
}

class TestSoundSyncFile : public QObject
{
    Q_OBJECT

private slots:
    void stepsOnTheBeatOfEveryTrack()
    {
        const std::vector<TrackSpec> specs = standardTracks(musicSeconds);
        std::vector<std::unique_ptr<TrackRun>> done;
        for (std::size_t first = 0; first < specs.size(); first += runsAtOnce) {
            std::vector<std::unique_ptr<TrackRun>> batch;
            for (std::size_t i = first; i < specs.size() && i < first + runsAtOnce; ++i) {
                batch.push_back(std::make_unique<TrackRun>(specs[i], QStringLiteral(LUMORA_PROGRAM)));
                QCOMPARE(batch.back()->start(), QString());
            }
            bool allPlayed = false;
            while (!allPlayed) {
                allPlayed = true;
                for (auto &run : batch)
                    allPlayed = run->poll() && allPlayed;
                QThread::msleep(200);
            }
            for (auto &run : batch) {
                QCOMPARE(run->finish(), QString());
                done.push_back(std::move(run));
            }
        }
        for (const auto &run : done) {
            const BeatScore &score = run->score();
            qInfo("%-18s beats %3d steps %3d hits %3d F %.3f locked |offset| %.1f ms over %d, mean offset %+.1f ms",
                  qPrintable(run->spec().name), score.beats, score.steps, score.hits, score.fMeasure,
                  score.lockedMeanAbsMs, score.lockedHits, score.meanOffsetMs);
        }
        for (const auto &run : done) {
            const BeatScore &score = run->score();
            QVERIFY2(score.fMeasure >= lowestFMeasure,
                     qPrintable(QStringLiteral("%1: F %2").arg(run->spec().name).arg(score.fMeasure)));
            QVERIFY2(score.lockedHits > score.beats / 2,
                     qPrintable(QStringLiteral("%1: only %2 locked hits").arg(run->spec().name).arg(score.lockedHits)));
            QVERIFY2(score.lockedMeanAbsMs <= highestLockedOffsetMs,
                     qPrintable(QStringLiteral("%1: locked offset %2 ms").arg(run->spec().name).arg(score.lockedMeanAbsMs)));
        }
    }

    // The name's bytes as the command line gives them reach the file: no
    // "no such file", the file plays, its beat steps the lamps, and the
    // program's line names it readably.
    void fileWhoseNameIsNotUtf8Plays()
    {
        TrackSpec spec;
        spec.sound = TrackSpec::Sound::DrumLoop;
        spec.bpm = 128;
        spec.musicSeconds = 6;
        spec.silenceBefore = 0.5;
        ProgramRun run(ProgramRun::Output::ErrorsOnly);
        QCOMPARE(run.setUpError(), QString());
        const QString written = run.directory() + QStringLiteral("/written.wav");
        QCOMPARE(writeTrackWav(makeTrack(spec), written), QString());
        // QFile cannot name it: renamed by its bytes.
        const QByteArray named = QFile::encodeName(run.directory()) + "/drums\xff.wav";
        QCOMPARE(std::rename(QFile::encodeName(written).constData(), named.constData()), 0);
        // QTemporaryDir cannot list it either to remove it.
        const auto removeNamed = qScopeGuard([&named] { std::remove(named.constData()); });
        QVERIFY(run.prepareSettings(stepOnPulsesOnly()));
        run.captureErrors();
        std::uint64_t cursor = run.port().writeCount();

        // QProcess passes its arguments as UTF-8, which cannot carry the byte:
        // the shell puts it in, and exec keeps the process the run watches.
        QCOMPARE(run.start(QStringLiteral("/bin/sh"), QString(),
                           {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --audio-file \"$(printf 'drums\\377.wav')\""),
                            QStringLiteral(LUMORA_PROGRAM)}),
                 QString());
        QVERIFY2(waitUntil([&] {
            return fileStartFrom(run.errorOutput()).has_value() || run.errorOutput().contains("sound sync off")
                   || !run.isRunning();
        }, fileStartTimeoutMs), run.errorOutput().constData());
        const std::optional<std::int64_t> startNs = fileStartFrom(run.errorOutput());
        QVERIFY2(startNs.has_value(), run.errorOutput().constData());
        QVERIFY2(run.errorOutput().contains("sound file drums\uFFFD.wav plays from"), run.errorOutput().constData());

        // The steps come from sync pulses only: the file's beat makes them.
        int steps = 0;
        QVERIFY2(waitUntil([&] {
            for (const dlportio::RegisterWrite &write : run.port().readWrites(cursor).writes) {
                if (write.address == dlportio::dataAddress && std::int64_t(write.timeNs) >= *startNs)
                    ++steps;
            }
            return steps >= 4;
        }, stepsTimeoutMs), qPrintable(QStringLiteral("%1 steps").arg(steps)));
        QCOMPARE(run.terminate(), QString());
    }
};

QTEST_GUILESS_MAIN(TestSoundSyncFile)
#include "tst_soundsync_file.moc"
