#include "audio/pulsescheduler.h"

#include <algorithm>
#include <cmath>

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
// The music has stopped when no attack landed on the grid for this many
// periods, or when nothing loud was heard for a little over a beat. A click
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
            return;
        }
        // A strong attack off the grid: the tempo or the music has changed.
        unlock();
    }

    if (nowNs - attackNs <= freshAttackNs && attackNs - lastPulseBeatNs >= sameBeatNs) {
        immediatePulse = attackNs;
    }
    tryLock(nowNs);
}

void PulseScheduler::soundHeard(std::int64_t untilNs, float level)
{
    lastSoundNs = std::max(lastSoundNs, untilNs);
    if (level >= loudLevel)
        lastLoudNs = std::max(lastLoudNs, untilNs);
}

void PulseScheduler::tryLock(std::int64_t nowNs)
{
    if (strongAttacks.size() < 3)
        return;
    const std::int64_t a0 = strongAttacks[strongAttacks.size() - 3];
    const std::int64_t a1 = strongAttacks[strongAttacks.size() - 2];
    const std::int64_t a2 = strongAttacks.back();
    const double first = double(a1 - a0);
    const double second = double(a2 - a1);
    const double mean = (first + second) / 2;
    if (mean < double(shortestPeriodNs) || mean > double(longestPeriodNs))
        return;
    if (std::fabs(first - second) > std::max(double(steadyAtLeastNs), steadyShare * mean))
        return;

    locked = true;
    lockedAtNs = nowNs;
    periodNs = mean;
    matched = {{0, a0}, {1, a1}, {2, a2}};
    fitGrid();
    lastMatchNs = a2;
    nextIndex = 3;
}

// Least squares through the attacks on the grid: the period and the phase
// follow every attack, while no single attack moves the grid by its whole error.
void PulseScheduler::fitGrid()
{
    const double n = double(matched.size());
    double meanIndex = 0;
    double meanTime = 0;
    for (const GridPoint &point : matched) {
        meanIndex += double(point.index);
        meanTime += double(point.timeNs);
    }
    meanIndex /= n;
    meanTime /= n;
    double covariance = 0;
    double variance = 0;
    for (const GridPoint &point : matched) {
        covariance += (double(point.index) - meanIndex) * (double(point.timeNs) - meanTime);
        variance += (double(point.index) - meanIndex) * (double(point.index) - meanIndex);
    }
    if (variance > 0)
        periodNs = covariance / variance;
    anchorNs = meanTime - periodNs * meanIndex;
    if (periodNs < double(shortestPeriodNs) * 0.9 || periodNs > double(longestPeriodNs) * 1.1)
        unlock();
}

void PulseScheduler::unlock()
{
    locked = false;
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
    if (double(nowNs - lastMatchNs) > stoppedAfterPeriods * periodNs) {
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
        return countBeat();
    }
    if (!locked || gridTime(nextIndex) - tickNs / 2 > nowNs)
        return false;
    const std::int64_t beat = gridTime(nextIndex);
    ++nextIndex;
    if (!musicGoesOn(nowNs))
        return false;
    lastPulseBeatNs = beat;
    return countBeat();
}

bool PulseScheduler::countBeat()
{
    ++beatCount;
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
