#pragma once

#include "audio/beatline.h"

#include <cstdint>
#include <optional>

// Stands between a source whose line others can change (a Link session, which
// any peer on the network may send a timeline) and the pulses: a line that
// no sane peer sends is not followed, and the last good line runs on (the
// flywheel, as when a session goes quiet) until a sane line has held steady
// for a while.
//
// The source's line is judged sample by sample, each sample being the line
// as the source gives it at that moment:
// - a sample whose tempo is outside 20..999 BPM, or whose numbers are not
//   finite, is never followed;
// - a sample is judged against the sample judged before it, once at least
//   judgeEveryNs later (nearer samples change nothing): between them the
//   beat must have advanced as the tempo says, within slipToleranceNs; any
//   tempo between the two samples' counts, so a tempo change passes. Else the
//   beat stands still (it moved by no more than the tolerance) or jumps;
// - while following, the first sample that fails stops the following;
// - then the source's line is followed again once its samples have passed,
//   one after another, for trustAfterNs from the first of them; any failure
//   starts that count again.
// A session's phase moves when Lumora joins it (by up to half a bar): that
// too is a jump, and the session is followed trustAfterNs later.
//
// Pure logic on nanosecond times: tests drive it with made-up samples.
class BeatLineGuard
{
public:
    static constexpr double slowestBpm = 20;
    static constexpr double fastestBpm = 999;
    static constexpr std::int64_t judgeEveryNs = 20'000'000;
    static constexpr std::int64_t slipToleranceNs = 10'000'000;
    static constexpr std::int64_t trustAfterNs = 500'000'000;

    // The source's line as it stands at seen.atNs; answers the line to
    // follow: the source's, or the last good one. None before the first good one.
    std::optional<BeatLine> follow(const BeatLine &seen);

    LineDoubt doubt() const { return currentDoubt; }
    // The doubt at nowNs once it has lasted trustAfterNs, else None: a sane
    // line's phase move (Lumora joining a session) is followed by then and
    // is worth no note.
    LineDoubt lastingDoubt(std::int64_t nowNs) const
    {
        return nowNs - doubtStartNs >= trustAfterNs ? currentDoubt : LineDoubt::None;
    }

private:
    void distrust(LineDoubt why, std::int64_t nowNs);

    std::optional<BeatLine> followed;
    std::optional<BeatLine> lastJudged;
    std::int64_t steadySinceNs = 0;  // the first sample of the run that has passed so far
    LineDoubt currentDoubt = LineDoubt::None;
    std::int64_t doubtStartNs = 0;
};
