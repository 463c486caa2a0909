#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

// Decides when a sync pulse is due, from the attacks the tracker hears and
// the beat grid it estimates.
//
// The tracker reports an attack some 30-50 ms after it was heard, and the
// engine takes a pulse only at its next 10 ms tick; a pulse stored when an
// attack is reported lights the lamps late. So the scheduler holds a grid,
// predicts the next beat from it and plans the pulse half a tick before it,
// so that the tick that takes it is the tick nearest the beat.
//
// Two grids: strong attacks that come on a steady grid (clicks, a drum
// machine) make the more exact one, corrected by every attack that lands on
// it. Where strong attacks fall off that grid, as in most real music, the
// tracker's grid holds instead: it weighs the last seconds of music, and an
// estimate that disagrees with it moves it only when the next estimate agrees
// (a flywheel: the last confident tempo runs on). A new tempo that the strong
// attacks keep steadily wins over the tracker's grid before the tracker hears
// it. Before any grid is found the scheduler falls back to a pulse at each
// strong attack as it is reported; when the music stops, it gives none.
//
// Pure logic on nanosecond times of CLOCK_MONOTONIC: the caller owns the clock
// and the thread, so tests drive it with made-up times.
class PulseScheduler
{
public:
    enum class Mode {
        Silent,     // no beat heard lately: no pulses
        Following,  // a pulse at each strong attack, as it is reported
        Locked,     // pulses on the predicted beats
    };

    static constexpr std::int64_t tickNs = 10'000'000;
    // The tempo range the grid may take: 60 to 200 beats per minute.
    static constexpr std::int64_t shortestPeriodNs = 300'000'000;
    static constexpr std::int64_t longestPeriodNs = 1'000'000'000;

    // A pulse on every beat (1), every second beat (2) or every bar of four (4).
    void setDivision(int beatsPerPulse);
    int division() const { return beatsPerPulse; }

    // An attack that the tracker reported at nowNs, heard at attackNs.
    void attackHeard(std::int64_t attackNs, float strength, std::int64_t nowNs);
    // The tracker's beat grid, estimated at nowNs: a beat at beatNs, one every periodNs.
    // It holds while no grid of attacks does.
    // barNs, where the tracker knows it, is a beat that starts a bar of four:
    // a step every second beat or every bar then counts from the bar's start.
    void gridHeard(std::int64_t beatNs, double periodNs, std::int64_t nowNs,
                   std::optional<std::int64_t> barNs = std::nullopt);
    // The sound up to untilNs was analysed; level is its RMS, 0..1 of full scale.
    void soundHeard(std::int64_t untilNs, float level);

    // When the next pulse is due, if one is planned.
    std::optional<std::int64_t> nextPulseNs(std::int64_t nowNs);
    // Called at or after nextPulseNs: whether a pulse is to be stored now (a
    // beat that the division skips, or a prediction that the music no longer
    // bears out, gives none). Each planned pulse is answered once.
    bool takePulse(std::int64_t nowNs);

    Mode mode(std::int64_t nowNs) const;
    // Sound has played for ten seconds without a grid that the music bears
    // out: no two estimates of the tracker in a row agreed, no strong attacks
    // made a grid. A grid held meanwhile runs on at its last tempo.
    bool noSteadyBeat(std::int64_t nowNs) const;
    // The tempo of the grid; 0 while no grid is held.
    double bpm() const;
    // When the grid was last found, if it is held now.
    std::optional<std::int64_t> lockedSinceNs() const;

private:
    struct TrackerGrid
    {
        double beatNs;
        double periodNs;
        std::optional<double> barNs;
    };
    bool recentAttacksFit(const TrackerGrid &grid, std::int64_t nowNs) const;
    static bool sameTempo(double periodNs, double heldPeriodNs);
    static bool sameGrid(const TrackerGrid &held, const TrackerGrid &estimate);
    void adoptTrackerGrid(const TrackerGrid &grid, std::int64_t nowNs);
    std::optional<double> heldBar(const TrackerGrid &grid);

    struct GridPoint
    {
        std::int64_t index;
        std::int64_t timeNs;
    };

    bool isStrong(float strength, std::int64_t attackNs);
    void tryLock(std::int64_t nowNs);
    void fitGrid();
    void unlock();
    std::int64_t gridTime(std::int64_t index) const;
    bool musicGoesOn(std::int64_t nowNs) const;
    bool countBeat(std::int64_t beatNs);

    int beatsPerPulse = 1;

    // Strength of the loudest recent attack, fading, so that weak attacks
    // (hi-hats, noise) are told from the beat.
    float strongReference = 0;
    std::int64_t referenceNs = 0;

    std::deque<std::int64_t> strongAttacks;  // the latest strong attack times, oldest first
    std::int64_t lastSoundNs = 0;            // end of the newest analysed sound
    std::int64_t lastLoudNs = -1'000'000'000'000;  // end of the newest loud sound (long ago at first)
    std::int64_t loudSinceNs = 0;            // start of the sound playing now
    std::int64_t beatConfirmedNs = 0;        // when the music last bore out a grid

    bool locked = false;
    bool gridFromTracker = false;
    std::optional<TrackerGrid> candidate;  // the tracker's latest estimate
    std::int64_t candidateAtNs = 0;
    int attacksOnGrid = 0;  // strong attacks in a row on the grid of attacks
    std::int64_t steadyAttacksBrokeAtNs = -1'000'000'000'000;
    std::int64_t lockedAtNs = 0;
    double anchorNs = 0;   // time of grid index 0
    double periodNs = 0;
    std::deque<GridPoint> matched;  // attacks on the grid, for the fit
    std::int64_t lastMatchNs = 0;
    std::int64_t nextIndex = 0;     // grid index of the next pulse to give
    std::optional<double> barAnchorNs;  // a beat that starts a bar, where the tracker knows one
    std::optional<double> barReferenceNs;  // beat 0 of the bar votes, carried from grid to grid
    std::array<double, 4> barVotes{};      // votes for each beat of the bar to start it

    std::optional<std::int64_t> immediatePulse;  // a fallback pulse waiting to be taken
    std::int64_t lastPulseBeatNs = -1'000'000'000'000;  // the beat the last pulse was for
    std::int64_t beatCount = 0;  // beats counted so far, for the division
};
