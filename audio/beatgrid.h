#pragma once

#include "audio/linefit.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The beat as a grid: one beat heard at a frame, and the period from there on.
struct BeatGrid
{
    double beatFrame = 0;     // a recent beat, in sample frames from the start of the input
    double periodFrames = 0;  // frames from one beat to the next
    std::optional<double> barFrame;  // a beat that starts a bar of four, where the tracker knows one
};

// The beat of the last seconds of music, found by the Queen Mary DSP
// library: its complex spectral-difference detection function, hop by hop,
// and about once a second its tempo tracker (TempoTrackV2: comb-filter tempo
// with a Viterbi path, then dynamic-programming beats) over the detection
// function of the last eight seconds. The newest beats of that pass make the
// grid; the tempo tracker looks at the whole window, so one loud off-beat
// attack does not move it. Where those beats are eighth notes (faster than
// the lamps follow, or every second one far weaker), the stronger half of
// them are the beats. Where the bass rises clearly more half-way between
// those beats than on them, the kick drums say the beat lies half-way. The
// library's down-beat finder tells which of the beats start bars of four:
// those where the spectrum changes most.
//
// Not thread-safe: one thread feeds it. Allocates while it estimates, about
// once a second, never on the engine's thread.
class BeatGridTracker
{
public:
    BeatGridTracker(int sampleRate, int hopFrames);
    ~BeatGridTracker();
    BeatGridTracker(const BeatGridTracker &) = delete;
    BeatGridTracker &operator=(const BeatGridTracker &) = delete;

    // The next hopFrames samples; a new grid when this hop finished an estimate.
    std::optional<BeatGrid> process(const float *samples);

private:
    std::optional<BeatGrid> estimate();
    double bassEnergyRise(const double *magnitudes);
    LineFit newestBeatsFit(const std::vector<double> &beats) const;
    double largestNear(const std::deque<double> &values, double position) const;
    bool onTheOffBeat(const std::vector<double> &beats) const;
    std::pair<double, double> attacksByHalves(const std::vector<double> &beats) const;
    bool eighthNotes(double periodHops, std::pair<double, double> halves) const;
    static std::vector<double> strongerHalf(const std::vector<double> &beats, std::pair<double, double> halves);
    double periodicity(double periodHops) const;
    void takeLowRateSound();
    std::optional<double> barStartHop(const std::vector<double> &beats);

    int rate;
    int hop;
    std::size_t windowHops;           // the detection function's values in the window
    std::size_t lowRateWindowLength;  // the window's samples at the bars' low rate
    struct Qm;  // the library's objects
    std::unique_ptr<Qm> qm;
    std::vector<double> frame;        // the last two hops, the detection function's window
    std::deque<double> detection;     // one value per hop, the newest last
    std::deque<double> bassRise;      // the same hops' rise of energy in the bass
    std::deque<float> lowRateSound;   // the window's sound at a low rate, for the bars
    double lastBassEnergy = 0;
    std::int64_t hopsProcessed = 0;
    std::int64_t hopsSinceEstimate = 0;
};
