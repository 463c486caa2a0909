// The built program on a real song with known beats: one of LMMS's demo
// songs, rendered by the benchmark's own script, played through --audio-file
// on the simulated port. Its steps are scored against the song's beats.

#include "tests/audio/beatmeasures.h"
#include "tests/audio/songs.h"
#include "tests/audio/trackrun.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// House music at 128 BPM, four to the floor with an off-beat bass.
const QString songName = QStringLiteral("Shovon-ProgressiveHousePluckDemo");
constexpr double fromSeconds = 20;
constexpr double seconds = 30;
constexpr int renderTimeoutMs = 240000;

} // namespace

class TestSoundSyncRealSong : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(songs.isValid());
        QProcess render;
        render.setProcessChannelMode(QProcess::MergedChannels);
        render.start(QStringLiteral(LUMORA_SOURCE_DIR "/bench/render-lmms-demos.sh"), {songs.path(), songName});
        QVERIFY2(render.waitForFinished(renderTimeoutMs) && render.exitStatus() == QProcess::NormalExit
                     && render.exitCode() == 0,
                 qPrintable(QStringLiteral("rendering failed: %1 %2")
                                .arg(render.errorString(), QString::fromLocal8Bit(render.readAll()))));
    }

    // From its lock on, within 8 s, a step on every beat and on nothing else,
    // close to the beat.
    void stepsOnTheSongsBeat()
    {
        std::vector<Song> list;
        QCOMPARE(readSongList(songs.path(), list), QString());
        QCOMPARE(list.size(), std::size_t(1));
        Track section;
        QCOMPARE(readSongSection(songs.path(), list.front(), fromSeconds, seconds, section), QString());

        TrackRun run(songName, section, QStringLiteral(LUMORA_PROGRAM));
        QCOMPARE(run.start(), QString());
        while (!run.poll())
            QThread::msleep(200);
        QCOMPARE(run.finish(), QString());

        const BeatMeasures measures = measureSteps(run.beatsNs(), run.stepsNs());
        qInfo("beats %d steps %d F %.3f lock %.2f s |offset| %.1f ms offset %+.1f ms steps per beat %.2f", measures.beats,
              measures.steps, measures.fMeasure, measures.lockSeconds, measures.lockedMeanAbsMs, measures.meanOffsetMs,
              measures.stepsPerBeat);
        QVERIFY2(measures.lockSeconds >= 0 && measures.lockSeconds <= 8, qPrintable(QString::number(measures.lockSeconds)));
        QVERIFY2(measures.fMeasure >= 0.85, qPrintable(QString::number(measures.fMeasure)));
        QVERIFY2(measures.stepsPerBeat >= 0.95 && measures.stepsPerBeat <= 1.05, qPrintable(QString::number(measures.stepsPerBeat)));
        QVERIFY2(measures.lockedMeanAbsMs <= 15, qPrintable(QString::number(measures.lockedMeanAbsMs)));
    }

private:
    QTemporaryDir songs;
};

QTEST_GUILESS_MAIN(TestSoundSyncRealSong)
#include "tst_soundsync_realsong.moc"
