#include "audio/beatlineguard.h"

#include <algorithm>
#include <cmath>

namespace {

bool saneTempo(const BeatLine &line)
{
    if (!std::isfinite(line.beatAt) || !std::isfinite(line.periodNs) || !(line.periodNs > 0))
        return false;
    const double bpm = line.bpm();
    return bpm >= BeatLineGuard::slowestBpm && bpm <= BeatLineGuard::fastestBpm;
}

// How a sample of a line compares with the sample judged before it.
LineDoubt judgeBeatLine(const BeatLine &before, const BeatLine &now)
{
    if (!saneTempo(now))
        return LineDoubt::TempoOutOfRange;
    const double elapsedNs = double(now.atNs - before.atNs);
    const double advance = now.beatAt - before.beatAt;
    const double least = elapsedNs / std::max(before.periodNs, now.periodNs);
    const double most = elapsedNs / std::min(before.periodNs, now.periodNs);
    const double slipNs = (advance - std::clamp(advance, least, most)) * now.periodNs;
    if (std::fabs(slipNs) <= double(BeatLineGuard::slipToleranceNs))
        return LineDoubt::None;
    return std::fabs(advance) * now.periodNs <= double(BeatLineGuard::slipToleranceNs) ? LineDoubt::BeatStandsStill
                                                                                        : LineDoubt::BeatJumps;
}

} // namespace

std::optional<BeatLine> BeatLineGuard::follow(const BeatLine &seen)
{
    if (!saneTempo(seen)) {
        distrust(LineDoubt::TempoOutOfRange, seen.atNs);
        // A run of good samples starts after it.
        lastJudged.reset();
        return followed;
    }
    if (!lastJudged) {
        lastJudged = seen;
        steadySinceNs = seen.atNs;
        // With no good line before it, nothing else could run on.
        if (!followed) {
            followed = seen;
            currentDoubt = LineDoubt::None;
        }
        return followed;
    }
    if (seen.atNs - lastJudged->atNs < judgeEveryNs)
        return followed;

    const LineDoubt verdict = judgeBeatLine(*lastJudged, seen);
    lastJudged = seen;
    if (verdict != LineDoubt::None) {
        distrust(verdict, seen.atNs);
        steadySinceNs = seen.atNs;
        return followed;
    }
    if (currentDoubt != LineDoubt::None && seen.atNs - steadySinceNs < trustAfterNs)
        return followed;
    currentDoubt = LineDoubt::None;
    followed = seen;
    return followed;
}

void BeatLineGuard::distrust(LineDoubt why, std::int64_t nowNs)
{
    if (currentDoubt == LineDoubt::None)
        doubtStartNs = nowNs;
    currentDoubt = why;
}
