#include "audio/taptempo.h"

#include <algorithm>

std::optional<TappedGrid> TapTempo::tap(std::int64_t nowNs)
{
    if (!taps.empty() && (nowNs - taps.back() > longestGapNs || nowNs < taps.back()))
        taps.clear();
    taps.push_back(nowNs);
    if (taps.size() > std::size_t(intervalsAveraged + 1))
        taps.pop_front();
    if (taps.size() < std::size_t(tapsNeeded))
        return std::nullopt;
    const double meanNs = double(taps.back() - taps.front()) / double(taps.size() - 1);
    const double bpm = std::clamp(60e9 / meanNs, slowestBpm, fastestBpm);
    return TappedGrid{nowNs, 60e9 / bpm};
}
