#include "tests/audio/beatmeasures.h"

#include "tests/audio/beatscore.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <cmath>

namespace {

constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t lockedWithinNs = 20 * ms;
constexpr std::size_t lockedSteps = 4;
constexpr std::int64_t toleranceNs = 70 * ms;

// The first of lockedSteps steps in a row that each lie within lockedWithinNs of a beat.
std::optional<std::int64_t> lockedFromNs(const std::vector<std::int64_t> &beats, const std::vector<std::int64_t> &steps)
{
    std::size_t run = 0;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        run = std::llabs(nearestBeatOffset(beats, steps[s])) <= lockedWithinNs ? run + 1 : 0;
        if (run == lockedSteps)
            return steps[s + 1 - lockedSteps];
    }
    return std::nullopt;
}

std::vector<std::int64_t> everyOther(const std::vector<std::int64_t> &beats, std::size_t first)
{
    std::vector<std::int64_t> kept;
    for (std::size_t i = first; i < beats.size(); i += 2)
        kept.push_back(beats[i]);
    return kept;
}

std::vector<std::int64_t> twiceAsFast(const std::vector<std::int64_t> &beats)
{
    std::vector<std::int64_t> doubled;
    for (std::size_t i = 0; i < beats.size(); ++i) {
        doubled.push_back(beats[i]);
        if (i + 1 < beats.size())
            doubled.push_back((beats[i] + beats[i + 1]) / 2);
    }
    return doubled;
}

} // namespace

std::int64_t nearestBeatOffset(const std::vector<std::int64_t> &beatsNs, std::int64_t timeNs)
{
    const auto after = std::lower_bound(beatsNs.begin(), beatsNs.end(), timeNs);
    std::int64_t nearest = INT64_MAX;
    if (after != beatsNs.end())
        nearest = *after - timeNs;
    if (after != beatsNs.begin() && timeNs - *(after - 1) < std::llabs(nearest))
        nearest = *(after - 1) - timeNs;
    return -nearest;
}

BeatMeasures measureSteps(const std::vector<std::int64_t> &beatsNs, const std::vector<std::int64_t> &stepsNs)
{
    BeatMeasures measures;
    const BeatScore score = scoreSteps(beatsNs, stepsNs, toleranceNs);
    measures.beats = score.beats;
    measures.steps = score.steps;
    measures.fMeasure = score.fMeasure;
    measures.meanOffsetMs = score.meanOffsetMs;
    measures.fAnyLevel = score.fMeasure;
    for (const std::vector<std::int64_t> &level : {twiceAsFast(beatsNs), everyOther(beatsNs, 0), everyOther(beatsNs, 1)})
        measures.fAnyLevel = std::max(measures.fAnyLevel, scoreSteps(level, stepsNs, toleranceNs).fMeasure);

    if (beatsNs.empty())
        return measures;
    const std::optional<std::int64_t> locked = lockedFromNs(beatsNs, stepsNs);
    if (!locked)
        return measures;
    measures.lockSeconds = double(*locked - beatsNs.front()) / 1e9;
    std::vector<std::int64_t> beatsSince;
    std::vector<std::int64_t> stepsSince;
    for (std::int64_t beat : beatsNs)
        if (beat >= *locked - toleranceNs)
            beatsSince.push_back(beat);
    for (std::int64_t step : stepsNs)
        if (step >= *locked && step <= beatsNs.back() + toleranceNs)
            stepsSince.push_back(step);
    double absSum = 0;
    int hits = 0;
    for (std::int64_t step : stepsSince) {
        const std::int64_t offset = nearestBeatOffset(beatsSince, step);
        if (std::llabs(offset) <= toleranceNs) {
            absSum += std::fabs(double(offset)) / 1e6;
            ++hits;
        }
    }
    measures.lockedMeanAbsMs = hits ? absSum / hits : 0;
    measures.stepsPerBeat = beatsSince.empty() ? 0 : double(stepsSince.size()) / double(beatsSince.size());
    return measures;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
