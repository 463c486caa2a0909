#include "bench/stepstats.h"

#include "engine/portio.h"

#include <algorithm>
#include <cmath>

namespace {

double percentile(std::vector<double> sorted, double fraction)
{
    if (sorted.empty())
        return 0;
    const auto index = static_cast<std::size_t>(std::ceil(fraction * sorted.size())) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
}

}

bool isStepWrite(unsigned long address, unsigned char value)
{
    return address == PortRegister::Data && value != 0;
}

StepStats stepStats(const std::vector<std::uint64_t> &stepTimesNs, double idealPeriodMs)
{
    StepStats stats;
    if (stepTimesNs.size() < 2)
        return stats;

    std::vector<double> errorsMs;
    double periodSumMs = 0;
    for (std::size_t i = 1; i < stepTimesNs.size(); ++i) {
        const double periodMs = (stepTimesNs[i] - stepTimesNs[i - 1]) / 1e6;
        periodSumMs += periodMs;
        errorsMs.push_back(std::abs(periodMs - idealPeriodMs));
    }
    std::sort(errorsMs.begin(), errorsMs.end());

    stats.periods = errorsMs.size();
    stats.meanRatio = periodSumMs / stats.periods / idealPeriodMs;
    stats.p50ErrorMs = percentile(errorsMs, 0.50);
    stats.p99ErrorMs = percentile(errorsMs, 0.99);
    stats.maxErrorMs = errorsMs.back();
    stats.driftMs = periodSumMs - stats.periods * idealPeriodMs;
    return stats;
}
