// The tracker's beat grid on generated tracks with known beats: the tempo and
// the phase it estimates, fed hop by hop as the analysis thread feeds it.

#include "audio/beatgrid.h"
#include "audio/onsetdetector.h"
#include "tests/audio/beatmeasures.h"
#include "tests/audio/tracks.h"

#include <QTest>

#include <cmath>
#include <vector>

Q_DECLARE_METATYPE(TrackSpec)

namespace {

struct Estimates
{
    std::vector<BeatGrid> grids;
    int sampleRate = 0;
};

Estimates estimate(const Track &track)
{
    Estimates result;
    result.sampleRate = track.sampleRate;
    const int hop = OnsetDetector::hopFramesFor(track.sampleRate);
    BeatGridTracker tracker(track.sampleRate, hop);
    for (std::size_t first = 0; first + std::size_t(hop) <= track.samples.size(); first += std::size_t(hop)) {
        if (const std::optional<BeatGrid> grid = tracker.process(track.samples.data() + first))
            result.grids.push_back(*grid);
    }
    return result;
}

TrackSpec spec(TrackSpec::Sound sound, double bpm)
{
    TrackSpec made;
    made.sound = sound;
    made.bpm = bpm;
    made.musicSeconds = 16;
    made.silenceBefore = 0.5;
    return made;
}

} // namespace

class TestBeatGrid : public QObject
{
    Q_OBJECT

private slots:
    // Once the window holds eight seconds of music, every estimate has the
    // track's tempo to 1 %, and its beat lies within 25 ms (about two hops) of
    // a true beat, not on the off-beat: in the off-beat row the off-beat is
    // the louder sound, and only the kick drums on the beat tell. The drum
    // loop has a hi-hat on every eighth note: at 70 and 90 BPM the eighths
    // come at a likely tempo, but are far weaker than the beats. Above the
    // tempos that the lamps follow, every second beat is the beat: the half
    // with the accented click that starts each bar.
    void gridHasTheTempoAndThePhase_data()
    {
        QTest::addColumn<TrackSpec>("track");
        QTest::addColumn<int>("beatsPerGridBeat");
        QTest::newRow("drums 70") << spec(TrackSpec::Sound::DrumLoop, 70) << 1;
        QTest::newRow("drums 90") << spec(TrackSpec::Sound::DrumLoop, 90) << 1;
        QTest::newRow("drums 100") << spec(TrackSpec::Sound::DrumLoop, 100) << 1;
        QTest::newRow("drums 128") << spec(TrackSpec::Sound::DrumLoop, 128) << 1;
        QTest::newRow("drums 174") << spec(TrackSpec::Sound::DrumLoop, 174) << 1;
        QTest::newRow("clicks 120") << spec(TrackSpec::Sound::Clicks, 120) << 1;
        QTest::newRow("kicks under a louder off-beat, 126") << spec(TrackSpec::Sound::OffBeatNoise, 126) << 1;
        QTest::newRow("clicks 210: halved") << spec(TrackSpec::Sound::Clicks, 210) << 2;
    }

    void gridHasTheTempoAndThePhase()
    {
        QFETCH(TrackSpec, track);
        QFETCH(int, beatsPerGridBeat);
        const Track made = makeTrack(track);
        const Estimates found = estimate(made);
        const double period = beatsPerGridBeat * 60.0 / track.bpm;
        std::vector<double> gridBeats;
        for (std::size_t i = 0; i < made.beatSeconds.size(); i += std::size_t(beatsPerGridBeat))
            gridBeats.push_back(made.beatSeconds[i]);
        const std::vector<std::int64_t> beatsNs = secondsToNs(gridBeats);
        int judged = 0;
        for (const BeatGrid &grid : found.grids) {
            const double beatSeconds = grid.beatFrame / found.sampleRate;
            if (beatSeconds < track.silenceBefore + 8 || beatSeconds > track.silenceBefore + track.musicSeconds - 0.5)
                continue;
            ++judged;
            const double periodSeconds = grid.periodFrames / found.sampleRate;
            QVERIFY2(std::fabs(periodSeconds - period) <= 0.01 * period,
                     qPrintable(QStringLiteral("period %1 s at %2 s").arg(periodSeconds).arg(beatSeconds)));
            const double offset = std::fabs(double(nearestBeatOffset(beatsNs, std::int64_t(beatSeconds * 1e9)))) / 1e9;
            QVERIFY2(offset <= 0.025, qPrintable(QStringLiteral("beat at %1 s is %2 ms from the nearest beat")
                                                     .arg(beatSeconds)
                                                     .arg(offset * 1000)));
        }
        QVERIFY2(judged >= 5, qPrintable(QStringLiteral("%1 estimates judged").arg(judged)));
    }

    // Silence and a first few seconds give no estimate; the first comes once
    // three seconds were heard.
    void firstEstimateAfterThreeSeconds()
    {
        TrackSpec short_ = spec(TrackSpec::Sound::DrumLoop, 128);
        short_.silenceBefore = 0;
        short_.musicSeconds = 2.9;
        short_.silenceAfter = 0;
        QCOMPARE(estimate(makeTrack(short_)).grids.size(), std::size_t(0));
        short_.musicSeconds = 3.5;
        QCOMPARE(estimate(makeTrack(short_)).grids.size(), std::size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestBeatGrid)
#include "tst_beatgrid.moc"
