#include "audio/tapline.h"

#include <algorithm>
#include <cmath>

std::optional<BeatLine> TapLine::lineAt(std::int64_t)
{
    const std::lock_guard lock(guard);
    return line;
}

void TapLine::tap(std::int64_t nowNs)
{
    const std::lock_guard lock(guard);
    if (const std::optional<TappedGrid> grid = taps.tap(nowNs))
        line = BeatLine{grid->beatNs, 0, grid->periodNs};
}

// The beats keep their phase at the new tempo; without taps so far, a typed
// tempo starts the bar now.
void TapLine::setTempo(double bpm, std::int64_t nowNs)
{
    const std::lock_guard lock(guard);
    line = BeatLine{nowNs, line ? line->beatAtNs(nowNs) : 0, 60e9 / std::min(bpm, TapTempo::fastestBpm)};
}

std::int64_t TapLine::shortestPulseGapNs() const
{
    return std::llround(60e9 / TapTempo::fastestBpm);
}
