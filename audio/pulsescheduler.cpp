#include "audio/pulsescheduler.h"

#include "audio/linefit.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr std::int64_t ms = 1'000'000;
// An attack counts as a beat candidate when it rises to this share of the
// loudest recent attack: kicks, snares and clicks do, hi-hats and noise do not.
constexpr float strongShare = 0.55f;
constexpr float quietestAttack = 0.01f;
// The loudest recent attack fades by half in this time, so a quieter passage
// finds its own beat again.
constexpr double referenceHalfLifeNs = 3e9;
constexpr std::size_t strongAttacksKept = 6;
constexpr std::size_t gridPointsKept = 8;
// Two intervals within this of each other make a steady tempo.
constexpr double steadyShare = 0.06;
constexpr std::int64_t steadyAtLeastNs = 20 * ms;
// An attack within this of a predicted beat is that beat.
constexpr double onGridShare = 0.08;
constexpr std::int64_t onGridAtLeastNs = 25 * ms;
// A fallback pulse is worth giving only while the lamps would still light
// close enough to the attack to be seen as on it.
constexpr std::int64_t freshAttackNs = 80 * ms;
// Two pulses closer than this are one beat (a flam, a double report).
constexpr std::int64_t sameBeatNs = 150 * ms;
// A predicted pulse that the thread could not give this soon after its time is
// dropped rather than given late.
constexpr std::int64_t latePulseNs = 30 * ms;
// The grid is let go when nothing bore it out for this many periods and the
// music has stopped: nothing loud was heard for a little over a beat. A click
// track is silent for most of each beat, so a beat predicted just after the
// music stopped (two at fast tempos, where a drum's tail fills most of a beat)
// cannot be told from one that will come, and is given.
constexpr double stoppedAfterPeriods = 2.5;
constexpr double quietAfterPeriods = 1.2;
constexpr std::int64_t quietMarginNs = 50 * ms;
// The input has stalled (a file ended, a device hangs) when no sound came for this long.
constexpr std::int64_t stalledNs = 200 * ms;
constexpr float loudLevel = 0.00316f;  // -50 dB of full scale, RMS
constexpr std::int64_t followingForNs = 2000 * ms;
// Two of the tracker's estimates are the same grid when their tempos differ
// by less than this share and their beats lie this close to each other's grid.
constexpr double sameTempoShare = 0.04;
constexpr double samePhaseShare = 0.12;
constexpr std::size_t attacksToOverrideTracker = 5;
// Sound plays while nothing quieter than loudLevel lasts this long; after
// this long of it with no beat borne out by the music, no steady beat is found.
constexpr std::int64_t playingGapNs = 1000 * ms;
constexpr std::int64_t noSteadyBeatAfterNs = 10'000 * ms;
// A run of this many strong attacks on their grid is music of steady attacks;
// for this long after such a run broke, three attacks make a new grid.
constexpr int steadyAttackBeats = 8;
constexpr std::int64_t steadyAttacksMemoryNs = 4000 * ms;
constexpr int barBeats = 4;
constexpr double barVoteFade = 0.8;
// The tracker's latest estimate stands in for a grid of attacks that broke
// while it is this recent (the tracker estimates about once a second).
constexpr std::int64_t candidateFreshNs = 2500 * ms;

} // namespace

void PulseScheduler::setDivision(int beats)
{
    beatsPerPulse = beats == 2 || beats == 4 ? beats : 1;
}

bool PulseScheduler::isStrong(float strength, std::int64_t attackNs)
{
    const double age = double(std::max<std::int64_t>(attackNs - referenceNs, 0));
    const float faded = strongReference * float(std::exp2(-age / referenceHalfLifeNs));
    const bool strong = strength >= quietestAttack && strength >= strongShare * std::max(faded, strength);
    if (strength >= faded) {
        strongReference = strength;
        referenceNs = attackNs;
    }
    return strong;
}

void PulseScheduler::attackHeard(std::int64_t attackNs, float strength, std::int64_t nowNs)
{
    if (!isStrong(strength, attackNs))
        return;
    strongAttacks.push_back(attackNs);
    if (strongAttacks.size() > strongAttacksKept)
        strongAttacks.pop_front();

    if (locked && gridFromTracker) {
        tryLock(nowNs);
        return;
    }
    if (locked) {
        const std::int64_t index = std::llround((double(attackNs) - anchorNs) / periodNs);
        const double offset = double(attackNs - gridTime(index));
        const double tolerance = std::max(double(onGridAtLeastNs), onGridShare * periodNs);
        if (std::fabs(offset) <= tolerance) {
            matched.push_back({index, attackNs});
            if (matched.size() > gridPointsKept)
                matched.pop_front();
            fitGrid();
            lastMatchNs = attackNs;
            beatConfirmedNs = nowNs;
            ++attacksOnGrid;
            return;
        }
        // A strong attack off the grid: the music has more strong attacks
        // than beats, or the tempo has changed. The tracker's grid, which
        // weighs the whole of the last seconds, takes over; a new tempo that
        // the strong attacks keep steadily wins it back (see tryLock). After
        // a long run of attacks on their grid, the tempo has changed: the
        // attacks are followed until they make the new grid.
        const bool steadyRunBroke = attacksOnGrid >= steadyAttackBeats;
        if (steadyRunBroke)
            steadyAttacksBrokeAtNs = attackNs;
        unlock();
        if (!steadyRunBroke && candidate && nowNs - candidateAtNs <= candidateFreshNs) {
            adoptTrackerGrid(*candidate, nowNs);
            return;
        }
    }

    if (nowNs - attackNs <= freshAttackNs && attackNs - lastPulseBeatNs >= sameBeatNs) {
        immediatePulse = attackNs;
    }
    tryLock(nowNs);
}

// The tracker's estimate replaces the grid only when it agrees with the grid
// held, or with the estimate before it: one window that heard the music at
// another tempo or on the off-beat does not move the lamps; two in a row do.
void PulseScheduler::gridHeard(std::int64_t beatNs, double period, std::int64_t nowNs,
                               std::optional<std::int64_t> barNs)
{
    if (period < double(shortestPeriodNs) * 0.9 || period > double(longestPeriodNs) * 1.1)
        return;
    TrackerGrid estimate{double(beatNs), period, barNs ? std::optional<double>(double(*barNs)) : std::nullopt};
    const bool agreesWithHeld = locked && gridFromTracker && sameGrid({anchorNs, periodNs, barAnchorNs}, estimate);
    const bool agreesWithLast = candidate && sameGrid(*candidate, estimate);
    candidate = estimate;
    candidateAtNs = nowNs;
    // A grid made of strong attacks that all land on it is the more exact:
    // clicks, a drum machine.
    if (locked && !gridFromTracker)
        return;
    lastMatchNs = nowNs;
    if (agreesWithHeld || agreesWithLast)
        beatConfirmedNs = nowNs;
    if (locked && !agreesWithHeld && !agreesWithLast)
        return;
    adoptTrackerGrid(estimate, nowNs);
}

void PulseScheduler::adoptTrackerGrid(const TrackerGrid &grid, std::int64_t nowNs)
{
    if (!locked)
        lockedAtNs = nowNs;
    locked = true;
    gridFromTracker = true;
    barAnchorNs = heldBar(grid);
    periodNs = grid.periodNs;
    anchorNs = grid.beatNs;
    lastMatchNs = nowNs;
    matched.clear();
    nextIndex = 0;
    immediatePulse.reset();
}

// The bars: each estimate's bar start votes for one of the four beats of
// the bar, counted from a beat carried from grid to grid; older votes fade.
// The beat with the most votes starts the bar, so that one estimate that
// heard the bar elsewhere does not move it.
std::optional<double> PulseScheduler::heldBar(const TrackerGrid &grid)
{
    const bool tempoHeld = locked && gridFromTracker && sameTempo(grid.periodNs, periodNs);
    if (!tempoHeld || !barReferenceNs) {
        barReferenceNs = grid.beatNs;
        barVotes.fill(0);
    }
    *barReferenceNs = grid.beatNs + std::round((*barReferenceNs - grid.beatNs) / grid.periodNs) * grid.periodNs;
    if (grid.barNs) {
        for (double &votes : barVotes)
            votes *= barVoteFade;
        const std::int64_t beat = std::llround((*grid.barNs - *barReferenceNs) / grid.periodNs);
        barVotes[std::size_t(((beat % barBeats) + barBeats) % barBeats)] += 1;
    }
    const auto best = std::max_element(barVotes.begin(), barVotes.end());
    if (*best <= 0)
        return std::nullopt;
    return *barReferenceNs + double(best - barVotes.begin()) * grid.periodNs;
}

bool PulseScheduler::sameTempo(double periodNs, double heldPeriodNs)
{
    return std::fabs(periodNs - heldPeriodNs) <= sameTempoShare * heldPeriodNs;
}

bool PulseScheduler::sameGrid(const TrackerGrid &held, const TrackerGrid &estimate)
{
    if (!sameTempo(estimate.periodNs, held.periodNs))
        return false;
    const double beats = (estimate.beatNs - held.beatNs) / held.periodNs;
    return std::fabs(beats - std::round(beats)) <= samePhaseShare;
}

void PulseScheduler::soundHeard(std::int64_t untilNs, float level)
{
    lastSoundNs = std::max(lastSoundNs, untilNs);
    if (level < loudLevel)
        return;
    if (untilNs - lastLoudNs > playingGapNs)
        loudSinceNs = untilNs;
    lastLoudNs = std::max(lastLoudNs, untilNs);
}

bool PulseScheduler::noSteadyBeat(std::int64_t nowNs) const
{
    const bool playing = nowNs - lastLoudNs <= playingGapNs;
    return playing && nowNs - std::max(beatConfirmedNs, loudSinceNs) >= noSteadyBeatAfterNs;
}

void PulseScheduler::tryLock(std::int64_t nowNs)
{
    // Over the tracker's grid, a grid of attacks needs more proof: music
    // often has three strong attacks in a row that are not its beat. Not so
    // right after a long run of attacks on their grid broke: music of steady
    // attacks (clicks, a drum machine) has changed its tempo.
    const bool afterSteadyAttacks = nowNs - steadyAttacksBrokeAtNs <= steadyAttacksMemoryNs;
    const std::size_t needed = locked && gridFromTracker && !afterSteadyAttacks ? attacksToOverrideTracker : 3;
    if (strongAttacks.size() < needed)
        return;
    const std::size_t first = strongAttacks.size() - needed;
    const double mean = double(strongAttacks.back() - strongAttacks[first]) / double(needed - 1);
    if (mean < double(shortestPeriodNs) || mean > double(longestPeriodNs))
        return;
    for (std::size_t i = first + 1; i < strongAttacks.size(); ++i) {
        const double interval = double(strongAttacks[i] - strongAttacks[i - 1]);
        if (std::fabs(interval - mean) > std::max(double(steadyAtLeastNs), steadyShare * mean))
            return;
    }
    if (locked && gridFromTracker && sameTempo(mean, periodNs))
        return;

    if (!locked)
        lockedAtNs = nowNs;
    locked = true;
    gridFromTracker = false;
    periodNs = mean;
    matched.clear();
    attacksOnGrid = int(needed);
    for (std::size_t i = first; i < strongAttacks.size(); ++i)
        matched.push_back({std::int64_t(i - first), strongAttacks[i]});
    fitGrid();
    lastMatchNs = strongAttacks.back();
    beatConfirmedNs = nowNs;
    nextIndex = std::int64_t(needed);
}

// Least squares through the attacks on the grid: the period and the phase
// follow every attack, while no single attack moves the grid by its whole error.
void PulseScheduler::fitGrid()
{
    const LineFit fit = fitLine(
        matched.size(), [this](std::size_t i) { return double(matched[i].index); },
        [this](std::size_t i) { return double(matched[i].timeNs); });
    if (fit.slope)
        periodNs = *fit.slope;
    anchorNs = fit.meanY - periodNs * fit.meanX;
    if (periodNs < double(shortestPeriodNs) * 0.9 || periodNs > double(longestPeriodNs) * 1.1)
        unlock();
}

void PulseScheduler::unlock()
{
    locked = false;
    gridFromTracker = false;
    barAnchorNs.reset();
    matched.clear();
}

std::int64_t PulseScheduler::gridTime(std::int64_t index) const
{
    return std::llround(anchorNs + periodNs * double(index));
}

bool PulseScheduler::musicGoesOn(std::int64_t nowNs) const
{
    if (nowNs - lastSoundNs > stalledNs)
        return false;
    if (double(nowNs - lastLoudNs) > quietAfterPeriods * periodNs + double(quietMarginNs))
        return false;
    return true;
}

std::optional<std::int64_t> PulseScheduler::nextPulseNs(std::int64_t nowNs)
{
    if (immediatePulse)
        return nowNs;
    if (!locked)
        return std::nullopt;
    // With nothing bearing the grid out, it runs on while the music plays (a
    // flywheel), and is let go once it has stopped.
    if (double(nowNs - lastMatchNs) > stoppedAfterPeriods * periodNs && !musicGoesOn(nowNs)) {
        unlock();
        return std::nullopt;
    }
    // Skip the beats already given by a fallback pulse, and those too late to give.
    while (double(gridTime(nextIndex) - lastPulseBeatNs) < periodNs / 2
           || gridTime(nextIndex) - tickNs / 2 + latePulseNs < nowNs)
        ++nextIndex;
    return gridTime(nextIndex) - tickNs / 2;
}

bool PulseScheduler::takePulse(std::int64_t nowNs)
{
    if (immediatePulse) {
        lastPulseBeatNs = *immediatePulse;
        immediatePulse.reset();
        return countBeat(lastPulseBeatNs);
    }
    if (!locked || gridTime(nextIndex) - tickNs / 2 > nowNs)
        return false;
    const std::int64_t beat = gridTime(nextIndex);
    ++nextIndex;
    if (!musicGoesOn(nowNs))
        return false;
    lastPulseBeatNs = beat;
    return countBeat(beat);
}

// Beats counted from the bar's start where the grid knows it, else from the
// first beat heard.
bool PulseScheduler::countBeat(std::int64_t beatNs)
{
    ++beatCount;
    if (barAnchorNs && locked) {
        const std::int64_t inBar = std::llround((double(beatNs) - *barAnchorNs) / periodNs);
        return ((inBar % beatsPerPulse) + beatsPerPulse) % beatsPerPulse == 0;
    }
    return (beatCount - 1) % beatsPerPulse == 0;
}

PulseScheduler::Mode PulseScheduler::mode(std::int64_t nowNs) const
{
    if (locked)
        return musicGoesOn(nowNs) ? Mode::Locked : Mode::Silent;
    if (!strongAttacks.empty() && nowNs - strongAttacks.back() < followingForNs)
        return Mode::Following;
    return Mode::Silent;
}

double PulseScheduler::bpm() const
{
    return locked && periodNs > 0 ? 60e9 / periodNs : 0;
}

std::optional<std::int64_t> PulseScheduler::lockedSinceNs() const
{
    return locked ? std::optional<std::int64_t>(lockedAtNs) : std::nullopt;
}
