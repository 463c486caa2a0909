#include "tests/audio/beatscore.h"

#include <cmath>
#include <cstdlib>

BeatScore scoreSteps(const std::vector<std::int64_t> &beatsNs, const std::vector<std::int64_t> &stepsNs,
                     std::int64_t toleranceNs)
{
    BeatScore score;
    score.beats = int(beatsNs.size());
    score.steps = int(stepsNs.size());
    std::vector<bool> used(stepsNs.size(), false);
    double offsetSum = 0;
    double lockedAbsSum = 0;
    int steadyBeats = 0;
    for (std::size_t b = 0; b < beatsNs.size(); ++b) {
        if (b >= 2) {
            const double before = double(beatsNs[b - 1] - beatsNs[b - 2]);
            const double now = double(beatsNs[b] - beatsNs[b - 1]);
            steadyBeats = std::fabs(now - before) <= 0.06 * before ? steadyBeats + 1 : 1;
        } else {
            ++steadyBeats;
        }
        int best = -1;
        for (std::size_t s = 0; s < stepsNs.size(); ++s) {
            if (used[s])
                continue;
            const std::int64_t offset = stepsNs[s] - beatsNs[b];
            if (std::llabs(offset) <= toleranceNs
                && (best < 0 || std::llabs(offset) < std::llabs(stepsNs[std::size_t(best)] - beatsNs[b])))
                best = int(s);
        }
        if (best < 0)
            continue;
        used[std::size_t(best)] = true;
        ++score.hits;
        const double offsetMs = double(stepsNs[std::size_t(best)] - beatsNs[b]) / 1e6;
        offsetSum += offsetMs;
        if (steadyBeats > 3) {
            lockedAbsSum += std::fabs(offsetMs);
            ++score.lockedHits;
        }
    }
    score.precision = score.steps ? double(score.hits) / score.steps : 0;
    score.recall = score.beats ? double(score.hits) / score.beats : 0;
    score.fMeasure = score.precision + score.recall > 0
        ? 2 * score.precision * score.recall / (score.precision + score.recall) : 0;
    score.meanOffsetMs = score.hits ? offsetSum / score.hits : 0;
    score.lockedMeanAbsMs = score.lockedHits ? lockedAbsSum / score.lockedHits : 0;
    return score;
}
