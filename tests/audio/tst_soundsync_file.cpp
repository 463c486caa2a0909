// The built program plays generated tracks through --audio-file on the
// simulated port; its steps, read from the data-register writes, are scored
// against the tracks' known beats.

#include "tests/audio/trackrun.h"

#include <QTest>
#include <QThread>

#include <memory>

namespace {
// Tracks of 12 s of music (15 s with the silence around it), a few at a time.
constexpr double musicSeconds = 12;
constexpr std::size_t runsAtOnce = 5;
constexpr double lowestFMeasure = 0.9;
constexpr double highestLockedOffsetMs = 15;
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
};

QTEST_GUILESS_MAIN(TestSoundSyncFile)
#include "tst_soundsync_file.moc"
