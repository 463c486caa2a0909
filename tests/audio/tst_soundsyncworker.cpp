// The analysis thread's pass, driven on a made-up clock (see workerreplay.h):
// its steps are scored against the tracks' beats.

#include "audio/pulsescheduler.h"
#include "audio/soundsyncworker.h"
#include "tests/audio/beatscore.h"
#include "tests/audio/tracks.h"
#include "tests/audio/workerreplay.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <iterator>
#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t ms = 1'000'000;

struct MeterReading
{
    int levelPermille = 0;
    int bpmTenths = 0;
    PulseScheduler::Mode mode = PulseScheduler::Mode::Silent;
};

struct WorkerRun : WorkerReplay
{
    std::int64_t musicEndNs = 0;
    MeterReading lateInTheMusic;  // a second before the music ends
    MeterReading afterTheMusic;   // a second after it ended
};

WorkerRun playThroughWorker(const TrackSpec &spec, int beatsPerPulse, bool synchro)
{
    WorkerRun run;
    auto read = [](const SoundSyncWorker &worker) {
        const SoundSyncMeter &meter = worker.meter();
        return MeterReading{meter.levelPermille.load(), meter.bpmTenths.load(), PulseScheduler::Mode(meter.mode.load())};
    };
    run.musicEndNs = replayFirstFrameNs + std::int64_t((spec.silenceBefore + spec.musicSeconds) * 1e9);
    static_cast<WorkerReplay &>(run) =
        replayThroughWorker(makeTrack(spec), beatsPerPulse, synchro, [&](std::int64_t now, const SoundSyncWorker &worker) {
            if (now == run.musicEndNs - 1000 * ms)
                run.lateInTheMusic = read(worker);
            if (now == run.musicEndNs + 1000 * ms)
                run.afterTheMusic = read(worker);
        });
    return run;
}

TrackSpec track(const QString &name, TrackSpec::Sound sound, double bpm, double bpmAfterChange = 0, double noise = 0)
{
    TrackSpec spec;
    spec.name = name;
    spec.sound = sound;
    spec.bpm = bpm;
    spec.bpmAfterChange = bpmAfterChange;
    spec.noiseRms = noise;
    spec.musicSeconds = 10;
    return spec;
}

} // namespace

Q_DECLARE_METATYPE(TrackSpec)

class TestSoundSyncWorker : public QObject
{
    Q_OBJECT

private slots:
    // From the fourth beat of a steady tempo on, the engine tick that takes
    // the pulse is the one nearest the beat, despite the analysis' delay; the
    // silence before the music gives no step, and the silence after it at
    // most the beats predicted before the silence could be heard.
    void stepsOnTheBeat_data()
    {
        QTest::addColumn<TrackSpec>("spec");
        QTest::newRow("clicks 70") << track("clicks-70", TrackSpec::Sound::Clicks, 70);
        QTest::newRow("drums 174") << track("drums-174", TrackSpec::Sound::DrumLoop, 174);
        QTest::newRow("drums 128 under noise") << track("drums-128-noise", TrackSpec::Sound::DrumLoop, 128, 0, 0.1);
        QTest::newRow("drums 100, then 128") << track("drums-100-128", TrackSpec::Sound::DrumLoop, 100, 128);
    }

    void stepsOnTheBeat()
    {
        QFETCH(TrackSpec, spec);
        const WorkerRun run = playThroughWorker(spec, 1, true);
        const BeatScore score = scoreSteps(run.beatsNs, run.stepsNs);
        qInfo("beats %d steps %d F %.3f locked |offset| %.1f ms over %d, mean offset %+.1f ms", score.beats,
              score.steps, score.fMeasure, score.lockedMeanAbsMs, score.lockedHits, score.meanOffsetMs);
        QVERIFY2(score.fMeasure >= 0.95, qPrintable(QString::number(score.fMeasure)));
        QVERIFY2(score.lockedHits >= score.beats - 8, qPrintable(QString::number(score.lockedHits)));
        // The engine's tick alone spreads the steps over +-5 ms.
        QVERIFY2(score.lockedMeanAbsMs <= 10, qPrintable(QString::number(score.lockedMeanAbsMs)));
        QVERIFY(!run.stepsNs.empty());
        QVERIFY(run.stepsNs.front() >= run.beatsNs.front() - 70 * ms);
        // Only beats predicted before the silence was heard may still be given.
        const auto afterTheMusic = std::count_if(run.stepsNs.begin(), run.stepsNs.end(),
                                                 [&](std::int64_t step) { return step > run.beatsNs.back() + 70 * ms; });
        QVERIFY2(afterTheMusic <= 2, qPrintable(QStringLiteral("%1 steps after the music").arg(afterTheMusic)));
    }

    // A sudden new tempo: the lamps leave the old grid once the strong attacks
    // have made the new one, before the tracker's window has heard it, and
    // from there on every beat steps, on time.
    void followsATempoChange()
    {
        TrackSpec spec = track("drums-100-128", TrackSpec::Sound::DrumLoop, 100, 128);
        spec.musicSeconds = 20;
        const WorkerRun run = playThroughWorker(spec, 1, true);
        const std::int64_t changeNs = replayFirstFrameNs + std::int64_t((spec.silenceBefore + spec.musicSeconds / 2) * 1e9);
        const std::int64_t settledNs = changeNs + 3000 * ms;
        std::vector<std::int64_t> beatsAfter;
        std::vector<std::int64_t> stepsAfter;
        std::copy_if(run.beatsNs.begin(), run.beatsNs.end(), std::back_inserter(beatsAfter),
                     [&](std::int64_t beat) { return beat >= settledNs; });
        std::copy_if(run.stepsNs.begin(), run.stepsNs.end(), std::back_inserter(stepsAfter),
                     [&](std::int64_t step) { return step >= settledNs - 35 * ms; });
        const BeatScore settled = scoreSteps(beatsAfter, stepsAfter);
        const BeatScore whole = scoreSteps(run.beatsNs, run.stepsNs);
        qInfo("whole: F %.3f; from 3 s after the change: beats %d steps %d F %.3f mean |offset| %.1f ms", whole.fMeasure,
              settled.beats, settled.steps, settled.fMeasure, settled.lockedMeanAbsMs);
        QVERIFY2(settled.fMeasure >= 0.95, qPrintable(QString::number(settled.fMeasure)));
        QVERIFY2(settled.lockedMeanAbsMs <= 10, qPrintable(QString::number(settled.lockedMeanAbsMs)));
        QVERIFY2(whole.fMeasure >= 0.9, qPrintable(QString::number(whole.fMeasure)));
    }

    // A metronome of bare clicks with digital silence between them: every
    // click steps, although the attack is decided when the hop being read is
    // already silent. The first row is the metronome that sox makes; the
    // others are shorter and longer clicks at other tempos.
    void metronomeStepsOnEveryClick_data()
    {
        QTest::addColumn<QString>("soxArguments");
        QTest::addColumn<TrackSpec>("spec");
        QTest::newRow("sox: 20 ms at 120 BPM")
            << QStringLiteral("synth 0.02 sine 1200 fade 0 0.02 0.015 pad 0 0.48 repeat 39") << TrackSpec();
        TrackSpec spec = track("clicks-5ms-90", TrackSpec::Sound::ShortClicks, 90);
        spec.clickSeconds = 0.005;
        QTest::newRow("5 ms at 90 BPM") << QString() << spec;
        spec = track("clicks-40ms-150", TrackSpec::Sound::ShortClicks, 150);
        spec.clickSeconds = 0.04;
        QTest::newRow("40 ms at 150 BPM") << QString() << spec;
    }

    void metronomeStepsOnEveryClick()
    {
        QFETCH(QString, soxArguments);
        QFETCH(TrackSpec, spec);
        Track clicks;
        if (soxArguments.isEmpty()) {
            clicks = makeTrack(spec);
        } else {
            QTemporaryDir directory;
            QVERIFY(directory.isValid());
            const QString file = directory.filePath(QStringLiteral("click.wav"));
            QProcess sox;
            sox.start(QStringLiteral("sox"), QStringList{QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                                         QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                                                         QStringLiteral("16"), file}
                                                 + soxArguments.split(QLatin1Char(' ')));
            QVERIFY2(sox.waitForFinished(30000) && sox.exitCode() == 0,
                     qPrintable(QStringLiteral("sox: %1 %2").arg(sox.errorString(), QString::fromLocal8Bit(sox.readAllStandardError()))));
            QCOMPARE(readTrackWav(file, clicks), QString());
            for (int click = 0; click < 40; ++click)
                clicks.beatSeconds.push_back(click * 0.5);
        }
        const WorkerReplay run = replayThroughWorker(clicks, 1, true);
        const BeatScore score = scoreSteps(run.beatsNs, run.stepsNs);
        qInfo("clicks %d steps %d hits %d, mean offset %+.1f ms", score.beats, score.steps, score.hits, score.meanOffsetMs);
        QCOMPARE(score.hits, score.beats);
        // Only a beat predicted before the silence after the last click was heard may still be given.
        QVERIFY2(score.steps <= score.hits + 1, qPrintable(QStringLiteral("%1 steps").arg(score.steps)));
    }

    // A drum loop, then noise, which has no beat: ten seconds after the
    // music last bore out its grid, the meter says that no steady beat was
    // found. With the clock generator on, the engine's own clock steps from
    // then on: no sync pulse comes. Without it, the drum loop's tempo runs on.
    void noSteadyBeatInNoise_data()
    {
        QTest::addColumn<bool>("clockGenerator");
        QTest::newRow("clock generator on") << true;
        QTest::newRow("clock generator off") << false;
    }

    void noSteadyBeatInNoise()
    {
        QFETCH(bool, clockGenerator);
        TrackSpec drums = track("drums-128", TrackSpec::Sound::DrumLoop, 128);
        drums.silenceAfter = 0;
        Track music = makeTrack(drums);
        const std::int64_t noiseFromNs = replayFirstFrameNs + std::int64_t(double(music.samples.size()) / music.sampleRate * 1e9);
        const std::vector<float> noise = whiteNoise(std::size_t(16 * music.sampleRate), 0.1f, 7);
        music.samples.insert(music.samples.end(), noise.begin(), noise.end());

        std::int64_t foundNoBeatAtNs = 0;
        const WorkerReplay run = replayThroughWorker(
            music, 1, true,
            [&](std::int64_t now, const SoundSyncWorker &worker) {
                if (foundNoBeatAtNs == 0 && worker.meter().noSteadyBeat.load() != 0)
                    foundNoBeatAtNs = now;
            },
            clockGenerator);
        qInfo("noise from %.1f s, no steady beat from %.1f s", double(noiseFromNs - replayFirstFrameNs) / 1e9,
              double(foundNoBeatAtNs - replayFirstFrameNs) / 1e9);
        QVERIFY(foundNoBeatAtNs >= noiseFromNs + 8'000 * ms);
        QVERIFY(foundNoBeatAtNs <= noiseFromNs + 12'000 * ms);
        std::vector<std::int64_t> stepsAfter;
        std::copy_if(run.stepsNs.begin(), run.stepsNs.end(), std::back_inserter(stepsAfter),
                     [&](std::int64_t step) { return step > foundNoBeatAtNs + 10 * ms; });
        if (clockGenerator) {
            QCOMPARE(stepsAfter.size(), std::size_t(0));
        } else {
            // A step on every beat of the drum loop's grid, carried on.
            const double period = 60e9 / 128;
            const std::int64_t lastStep = run.stepsNs.back();
            QVERIFY2(double(lastStep - foundNoBeatAtNs) >= 3000 * ms, "the grid did not run on to the end");
            for (std::size_t i = 1; i < stepsAfter.size(); ++i)
                QCOMPARE(std::lround(double(stepsAfter[i] - stepsAfter[i - 1]) / period), 1L);
        }
    }

    // Every second beat and every bar: each step is still on a beat, and the
    // steps come division beats apart.
    void divisionSkipsBeats_data()
    {
        QTest::addColumn<int>("beatsPerPulse");
        QTest::newRow("every second beat") << 2;
        QTest::newRow("every bar of four") << 4;
    }

    void divisionSkipsBeats()
    {
        QFETCH(int, beatsPerPulse);
        WorkerRun run = playThroughWorker(track("clicks-128", TrackSpec::Sound::Clicks, 128), beatsPerPulse, true);
        // A beat predicted as the music stops is no matter here (see above).
        const std::int64_t musicEndNs = run.beatsNs.back() + 70 * ms;
        run.stepsNs.erase(std::remove_if(run.stepsNs.begin(), run.stepsNs.end(),
                                         [&](std::int64_t step) { return step > musicEndNs; }),
                          run.stepsNs.end());
        const BeatScore score = scoreSteps(run.beatsNs, run.stepsNs);
        QCOMPARE(score.hits, score.steps);
        const int expected = (score.beats + beatsPerPulse - 1) / beatsPerPulse;
        QVERIFY2(std::abs(score.steps - expected) <= 1,
                 qPrintable(QStringLiteral("%1 steps for %2 beats").arg(score.steps).arg(score.beats)));
        const double periodNs = 60e9 / 128;
        for (std::size_t i = 1; i < run.stepsNs.size(); ++i) {
            const double beatsApart = double(run.stepsNs[i] - run.stepsNs[i - 1]) / periodNs;
            QVERIFY2(std::lround(beatsApart) == beatsPerPulse,
                     qPrintable(QStringLiteral("step %1 comes %2 beats after the one before").arg(i).arg(beatsApart)));
        }
    }

    // Like the sync key's pulse: without external synchronisation nothing is
    // stored for the engine, while the window's beat lamp still counts the beats.
    void noPulseForTheEngineWithoutSynchro()
    {
        const WorkerRun run = playThroughWorker(track("clicks-100", TrackSpec::Sound::Clicks, 100), 1, false);
        QCOMPARE(run.stepsNs.size(), std::size_t(0));
        QVERIFY2(std::llabs(run.pulsesCounted - std::int64_t(run.beatsNs.size())) <= 1,
                 qPrintable(QStringLiteral("%1 pulses for %2 beats").arg(run.pulsesCounted).arg(run.beatsNs.size())));
    }

    // What the window shows: the level and the grid's tempo while the music
    // plays, silence and no tempo once it has stopped.
    void meterFollowsTheMusic()
    {
        const WorkerRun run = playThroughWorker(track("drums-128", TrackSpec::Sound::DrumLoop, 128), 1, true);
        QCOMPARE(run.lateInTheMusic.mode, PulseScheduler::Mode::Locked);
        QVERIFY2(std::abs(run.lateInTheMusic.bpmTenths - 1280) <= 5, qPrintable(QString::number(run.lateInTheMusic.bpmTenths)));
        QVERIFY(run.lateInTheMusic.levelPermille > 0);
        QCOMPARE(run.afterTheMusic.mode, PulseScheduler::Mode::Silent);
        QCOMPARE(run.afterTheMusic.bpmTenths, 0);
        QCOMPARE(run.afterTheMusic.levelPermille, 0);
    }
};

QTEST_GUILESS_MAIN(TestSoundSyncWorker)
#include "tst_soundsyncworker.moc"
