#include "tools/lumora-panel/linetrace.h"

void LineTrace::reset(bool high)
{
    isHigh = high;
    hasFallen = false;
    fellAtNs = 0;
}

void LineTrace::record(bool high, std::uint64_t timeNs)
{
    if (isHigh && !high) {
        hasFallen = true;
        fellAtNs = timeNs;
    }
    isHigh = high;
}

bool LineTrace::litSince(std::uint64_t sinceNs) const
{
    return isHigh || (hasFallen && fellAtNs >= sinceNs);
}
