#include "bench/wakeseries.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Writes further apart than this belong to different ticks.
constexpr std::int64_t burstGapNs = 2'000'000;
// The grid is found anew for each stretch this long, and after every silence
// long enough for the engine to give its grid up (more than 100 ms late).
constexpr std::int64_t stretchNs = 10'000'000'000;
constexpr std::int64_t gridGivenUpNs = 110'000'000;
// An on-time wake-up follows on-time ones: its burst comes a tick, give or
// take this, after the one before, and so did that one.
constexpr std::int64_t steadyGapToleranceNs = 1'000'000;
constexpr std::int64_t binNs = 50'000;
constexpr int binCount = int(wakeTickNs / binNs);
// How far before the densest bin the earliest on-time wake-up may lie.
constexpr std::int64_t clusterReachNs = 1'000'000;

double percentileMs(const std::vector<std::int64_t> &sortedNs, double fraction)
{
    if (sortedNs.empty())
        return 0;
    const auto index = static_cast<std::size_t>(std::ceil(fraction * sortedNs.size())) - 1;
    return sortedNs[std::min(index, sortedNs.size() - 1)] / 1e6;
}

std::int64_t residue(std::int64_t ns)
{
    return ((ns % wakeTickNs) + wakeTickNs) % wakeTickNs;
}

// The signed distance from `from` to `to` on the 10 ms circle, in [-5, 5) ms.
std::int64_t circularOffset(std::int64_t from, std::int64_t to)
{
    return residue(to - from + wakeTickNs / 2) - wakeTickNs / 2;
}

bool steadyGap(std::int64_t gapNs)
{
    return std::abs(gapNs - wakeTickNs) <= steadyGapToleranceNs;
}

}

WakeFigures wakeFigures(const std::vector<Wake> &wakes, std::int64_t thresholdNs)
{
    WakeFigures figures;
    figures.wakes = wakes.size();
    std::vector<std::int64_t> late;
    late.reserve(wakes.size());
    for (const Wake &wake : wakes) {
        late.push_back(wake.lateNs());
        if (wake.lateNs() > thresholdNs)
            figures.over.push_back(wake);
    }
    std::sort(late.begin(), late.end());
    figures.maxMs = late.empty() ? 0 : late.back() / 1e6;
    figures.p999Ms = percentileMs(late, 0.999);
    figures.p99Ms = percentileMs(late, 0.99);
    return figures;
}

double lateMsDuring(const std::vector<Wake> &wakes, std::int64_t fromNs, std::int64_t toNs)
{
    auto it = std::lower_bound(wakes.begin(), wakes.end(), fromNs,
                               [](const Wake &wake, std::int64_t from) { return wake.wakeNs < from; });
    std::int64_t latest = 0;
    for (; it != wakes.end() && it->deadlineNs <= toNs; ++it)
        latest = std::max(latest, it->lateNs());
    return latest / 1e6;
}

void EngineWakes::take(const dlportio::RegisterWrites &batch)
{
    lost += batch.lost;
    for (const dlportio::RegisterWrite &write : batch.writes) {
        const auto timeNs = std::int64_t(write.timeNs);
        if (bursts.empty() || timeNs - bursts.back().lastNs > burstGapNs)
            bursts.push_back({timeNs, timeNs});
        else
            bursts.back().lastNs = timeNs;
    }
}

std::vector<Wake> EngineWakes::wakes() const
{
    std::vector<Wake> result;
    std::size_t begin = 1;  // the first burst has no sleep before it that can be judged
    std::int64_t phase = bursts.empty() ? 0 : residue(bursts.front().firstNs);
    while (begin < bursts.size()) {
        // One stretch: [begin, end).
        std::size_t end = begin + 1;
        while (end < bursts.size() && bursts[end].firstNs - bursts[begin].firstNs < stretchNs
               && bursts[end].firstNs - bursts[end - 1].lastNs < gridGivenUpNs)
            ++end;

        std::array<int, binCount> bins{};
        for (std::size_t i = std::max<std::size_t>(begin, 2); i < end; ++i) {
            if (steadyGap(bursts[i].firstNs - bursts[i - 1].firstNs)
                && steadyGap(bursts[i - 1].firstNs - bursts[i - 2].firstNs))
                ++bins[std::size_t(residue(bursts[i].firstNs) / binNs)];
        }
        const auto densest = std::max_element(bins.begin(), bins.end());
        if (*densest > 0) {
            const std::int64_t peakNs = std::int64_t(densest - bins.begin()) * binNs;
            std::int64_t earliest = binNs;
            for (std::size_t i = std::max<std::size_t>(begin, 2); i < end; ++i) {
                if (!steadyGap(bursts[i].firstNs - bursts[i - 1].firstNs)
                    || !steadyGap(bursts[i - 1].firstNs - bursts[i - 2].firstNs))
                    continue;
                const std::int64_t offset = circularOffset(peakNs, residue(bursts[i].firstNs));
                if (offset >= -clusterReachNs && offset < earliest)
                    earliest = offset;
            }
            phase = residue(peakNs + earliest);
        }  // else: the grid of the stretch before

        for (std::size_t i = begin; i < end; ++i) {
            // The deadline that the engine slept for: the first on the grid
            // after the end of the tick before.
            const std::int64_t sleptAt = bursts[i - 1].lastNs;
            const std::int64_t deadline = sleptAt - residue(sleptAt - phase) + wakeTickNs;
            result.push_back({deadline, bursts[i].firstNs});
        }
        begin = end;
    }
    return result;
}

std::vector<double> EngineWakes::tickBodiesMs() const
{
    std::vector<double> bodies;
    bodies.reserve(bursts.size());
    for (const Burst &burst : bursts)
        bodies.push_back((burst.lastNs - burst.firstNs) / 1e6);
    std::sort(bodies.begin(), bodies.end());
    return bodies;
}
