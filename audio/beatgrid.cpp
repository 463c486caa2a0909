#include "audio/beatgrid.h"

#include "audio/linefit.h"
#include "audio/pulsescheduler.h"

#include <qm-dsp/dsp/onsets/DetectionFunction.h>
#include <qm-dsp/dsp/tempotracking/DownBeat.h>
#include <qm-dsp/dsp/tempotracking/TempoTrackV2.h>

#include <algorithm>
#include <cmath>

namespace {

// The tempo tracker's comb filter looks at 512 values at a time (about six
// seconds); a little more lets it see a tempo change inside the window.
constexpr double windowSeconds = 8.0;
// A first estimate once this much was heard: the window is padded with
// silence before it, which the tracker reads as a quiet intro.
constexpr double firstEstimateSeconds = 3.0;
constexpr double estimateEverySeconds = 1.0;
// The newest beats of an estimate that make the grid: enough to average out
// the detection function's hop-sized steps.
constexpr std::size_t gridBeats = 6;
// The detection function's value for a hop describes the two hops that end
// with it, and it peaks as the attack's energy has risen: measured on clicks
// and on real songs, a beat at value i was heard 2.8 hops before hop i ended.
constexpr double detectionDelayHops = 2.8;
// Kick drums sound below this.
constexpr double bassTopHz = 150;
// How much more the bass must rise between the beats, over the whole window,
// to move them there: a bass line rises between the kicks too, so only a
// clear majority counts.
constexpr double offBeatMargin = 2.5;

// Below this periodicity the window holds no beat (white noise reaches about
// 0.13; music with a beat mostly 0.25 and more): no estimate is made, and the
// grid held runs on.
constexpr double leastPeriodicity = 0.15;

// The tempos the lamps follow.
constexpr double shortestPeriodSeconds = double(PulseScheduler::shortestPeriodNs) / 1e9;
constexpr double longestPeriodSeconds = double(PulseScheduler::longestPeriodNs) / 1e9;
// The tempo tracker holds tempos near this one likelier than their double or
// half: the music that the lamps mostly play to, dance music, lies at
// 120-180 BPM. Near 120 it heard songs at 170-200 at half their tempo.
constexpr double likeliestBpm = 150;
// The tracker may hear a slower song's eighth notes as its beat. Where every
// second one of its beats has this many times the attack of the others, the
// weaker ones lie between the beats. (On real songs that it hears at their
// own tempo, the two halves of the beats differ by a factor of 2.7 at most.)
constexpr double weakerEighthsFactor = 3;

// The down-beat finder works on the sound at a rate of a few kHz.
constexpr int barsDecimation = 16;
constexpr int beatsPerBar = 4;

} // namespace

struct BeatGridTracker::Qm
{
    std::unique_ptr<DetectionFunction> detection;
    std::unique_ptr<TempoTrackV2> tempo;
    std::unique_ptr<DownBeat> bars;
};

BeatGridTracker::BeatGridTracker(int sampleRate, int hopFrames)
    : rate(sampleRate), hop(hopFrames), windowHops(std::size_t(windowSeconds * sampleRate / hopFrames)),
      lowRateWindowLength(windowHops * std::size_t(hopFrames / barsDecimation)), qm(std::make_unique<Qm>()),
      frame(std::size_t(2 * hopFrames), 0.0)
{
    DFConfig config{};
    config.stepSize = unsigned(hop);
    config.frameLength = unsigned(2 * hop);
    config.DFType = DF_COMPLEXSD;
    config.dbRise = 3;
    config.adaptiveWhitening = false;
    config.whiteningRelaxCoeff = -1;
    config.whiteningFloor = -1;
    qm->detection = std::make_unique<DetectionFunction>(config);
    qm->tempo = std::make_unique<TempoTrackV2>(float(rate), std::size_t(hop));
    qm->bars = std::make_unique<DownBeat>(float(rate), std::size_t(barsDecimation), std::size_t(hop));
    qm->bars->setBeatsPerBar(beatsPerBar);
}

BeatGridTracker::~BeatGridTracker() = default;

std::optional<BeatGrid> BeatGridTracker::process(const float *samples)
{
    std::copy(frame.begin() + hop, frame.end(), frame.begin());
    for (int i = 0; i < hop; ++i)
        frame[std::size_t(hop + i)] = samples[i];
    detection.push_back(qm->detection->processTimeDomain(frame.data()));
    bassRise.push_back(bassEnergyRise(qm->detection->getSpectrumMagnitude()));
    qm->bars->pushAudioBlock(samples);
    ++hopsProcessed;
    while (detection.size() > windowHops) {
        detection.pop_front();
        bassRise.pop_front();
    }

    ++hopsSinceEstimate;
    if (double(hopsProcessed * hop) < firstEstimateSeconds * rate
        || double(hopsSinceEstimate * hop) < estimateEverySeconds * rate)
        return std::nullopt;
    hopsSinceEstimate = 0;
    return estimate();
}

// How much the energy below bassTopHz rose since the hop before: kick drums.
double BeatGridTracker::bassEnergyRise(const double *magnitudes)
{
    const int bins = std::max(1, int(bassTopHz * 2 * hop / rate));
    double energy = 0;
    for (int bin = 1; bin <= bins; ++bin)
        energy += magnitudes[bin] * magnitudes[bin];
    const double rise = std::max(0.0, energy - lastBassEnergy);
    lastBassEnergy = energy;
    return rise;
}

// The largest of values (one per hop of the window, the newest last, fewer
// than the window while it fills) within a hop of a position counted in hops
// from the window's start, as the tempo tracker counts them.
double BeatGridTracker::largestNear(const std::deque<double> &values, double position) const
{
    const std::size_t padding = windowHops - values.size();
    double best = 0;
    for (int offset = -1; offset <= 1; ++offset) {
        const long index = std::lround(position) + offset - long(padding);
        if (index >= 0 && index < long(values.size()))
            best = std::max(best, values[std::size_t(index)]);
    }
    return best;
}

// The tempo tracker may take the off-beat for the beat where the off-beat is
// busier (a bass line, a hi-hat between the kicks). Kick drums are on the
// beat: when the bass rises clearly more half-way between the tracker's beats
// than on them, the beat lies half-way.
bool BeatGridTracker::onTheOffBeat(const std::vector<double> &beats) const
{
    double onBeats = 0;
    double between = 0;
    for (std::size_t i = 0; i + 1 < beats.size(); ++i) {
        onBeats += largestNear(bassRise, beats[i]);
        between += largestNear(bassRise, (beats[i] + beats[i + 1]) / 2);
    }
    return between > offBeatMargin * onBeats;
}

// The detection function at every second beat, counted back from the
// newest: at the newest beat and the ones two, four... before it (first),
// and at the others (second).
std::pair<double, double> BeatGridTracker::attacksByHalves(const std::vector<double> &beats) const
{
    std::pair<double, double> halves{0, 0};
    for (std::size_t fromNewest = 0; fromNewest < beats.size(); ++fromNewest) {
        const double attack = largestNear(detection, beats[beats.size() - 1 - fromNewest]);
        (fromNewest % 2 == 0 ? halves.first : halves.second) += attack;
    }
    return halves;
}

// Whether the tracker's beats are eighth notes: faster than the lamps
// follow, or every second one far weaker than the others (hi-hats between
// kicks and snares). halves: attacksByHalves of the beats.
bool BeatGridTracker::eighthNotes(double periodHops, std::pair<double, double> halves) const
{
    if (periodHops * hop < shortestPeriodSeconds * rate)
        return true;
    if (2 * periodHops * hop > longestPeriodSeconds * rate)
        return false;
    return std::max(halves.first, halves.second) > weakerEighthsFactor * std::min(halves.first, halves.second);
}

// Every second beat: the half with the stronger attacks (halves:
// attacksByHalves of the beats), the beat's own.
std::vector<double> BeatGridTracker::strongerHalf(const std::vector<double> &beats, std::pair<double, double> halves)
{
    std::vector<double> kept;
    for (std::size_t fromNewest = halves.second > halves.first ? 1 : 0; fromNewest < beats.size(); fromNewest += 2)
        kept.insert(kept.begin(), beats[beats.size() - 1 - fromNewest]);
    return kept;
}

// How strongly the detection function repeats itself one period later:
// its autocorrelation at the period (the best of the lags within a hop of
// it), as a share of its energy, with its mean taken away. A beat repeats;
// noise and speech do not, although the tempo tracker finds beats in anything.
double BeatGridTracker::periodicity(double periodHops) const
{
    double mean = 0;
    for (double value : detection)
        mean += value;
    mean /= double(std::max<std::size_t>(detection.size(), 1));
    double energy = 0;
    for (double value : detection)
        energy += (value - mean) * (value - mean);
    if (energy <= 0)
        return 0;
    double best = 0;
    const long centre = std::lround(periodHops);
    for (long lag = std::max(1L, centre - 1); lag <= centre + 1; ++lag) {
        double sum = 0;
        for (std::size_t i = std::size_t(lag); i < detection.size(); ++i)
            sum += (detection[i] - mean) * (detection[i - std::size_t(lag)] - mean);
        best = std::max(best, sum / energy);
    }
    return best;
}

// The newest beat that starts a bar, in hops from the window's start.
std::optional<double> BeatGridTracker::barStartHop(const std::vector<double> &beats)
{
    // Padded with silence before, as the detection function is.
    std::vector<float> window(lowRateWindowLength - lowRateSound.size(), 0.0f);
    window.insert(window.end(), lowRateSound.begin(), lowRateSound.end());
    std::vector<int> downBeats;
    qm->bars->findDownBeats(window.data(), window.size(), beats, downBeats);
    if (downBeats.empty())
        return std::nullopt;
    return beats[std::size_t(downBeats.back())];
}

// The library keeps the low-rate sound it made; the window's part of it is kept here.
void BeatGridTracker::takeLowRateSound()
{
    std::size_t length = 0;
    const float *sound = qm->bars->getBufferedAudio(length);
    lowRateSound.insert(lowRateSound.end(), sound, sound + length);
    qm->bars->resetAudioBuffer();
    while (lowRateSound.size() > lowRateWindowLength)
        lowRateSound.pop_front();
}

// Least squares through the newest beats: the period to a fraction of a hop.
LineFit BeatGridTracker::newestBeatsFit(const std::vector<double> &beats) const
{
    const std::size_t first = beats.size() - gridBeats;
    return fitLine(
        gridBeats, [first](std::size_t i) { return double(first + i); },
        [&beats, first](std::size_t i) { return beats[first + i]; });
}

std::optional<BeatGrid> BeatGridTracker::estimate()
{
    takeLowRateSound();
    std::vector<double> df(windowHops - detection.size(), 0.0);
    df.insert(df.end(), detection.begin(), detection.end());
    // The tracker writes one period per detection value into a vector of that size.
    std::vector<double> beatPeriod(df.size(), 0.0);
    std::vector<double> tempi;
    qm->tempo->calculateBeatPeriod(df, beatPeriod, tempi, likeliestBpm, false);
    std::vector<double> beats;
    qm->tempo->calculateBeats(df, beatPeriod, beats);
    if (beats.size() < gridBeats)
        return std::nullopt;
    LineFit fit = newestBeatsFit(beats);
    const std::pair<double, double> halves = attacksByHalves(beats);
    if (eighthNotes(*fit.slope, halves)) {
        beats = strongerHalf(beats, halves);
        if (beats.size() < gridBeats)
            return std::nullopt;
        fit = newestBeatsFit(beats);
    }
    if (periodicity(*fit.slope) < leastPeriodicity)
        return std::nullopt;
    const double periodHops = *fit.slope;
    const double lastBeatHop = fit.meanY + periodHops * (double(beats.size() - 1) - fit.meanX);
    // Hop index of the window's first value, counted from the start of the input.
    const double windowStartHop = double(hopsProcessed) - double(windowHops);
    const bool offBeat = onTheOffBeat(beats);
    const double phaseHops = offBeat ? periodHops / 2 : 0;
    const std::optional<double> barHop = barStartHop(beats);
    BeatGrid grid;
    grid.beatFrame = (windowStartHop + lastBeatHop + phaseHops + 1 - detectionDelayHops) * hop;
    grid.periodFrames = periodHops * hop;
    // Bars found on the beats the tracker heard do not hold once those are moved.
    if (barHop && !offBeat)
        grid.barFrame = (windowStartHop + *barHop + 1 - detectionDelayHops) * hop;
    return grid;
}
