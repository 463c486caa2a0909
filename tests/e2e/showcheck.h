#pragma once

// What the e2e tests look for in the bytes on the data register.

#include "port/simport.h"

#include <QString>

#include <cstdint>
#include <vector>

// Running light (effect 0), one step forward and back: lamp 8 is followed by lamp 1.
inline int runningLightForward(int value)
{
    return value == 128 ? 1 : value << 1;
}

inline int runningLightBackward(int value)
{
    return value == 1 ? 128 : value >> 1;
}

// Running shadow (effect 1): all lamps lit but one, whose light is the inverse.
inline bool isRunningShadow(int value)
{
    const int dark = ~value & 255;
    return dark != 0 && (dark & (dark - 1)) == 0;
}

inline int runningShadowForward(int value)
{
    return ~runningLightForward(~value & 255) & 255;
}

inline int runningShadowBackward(int value)
{
    return ~runningLightBackward(~value & 255) & 255;
}

// The mean time between consecutive writes, in ms.
inline double meanStepMs(const std::vector<dlportio::RegisterWrite> &writes)
{
    if (writes.size() < 2)
        return 0;
    return double(writes.back().timeNs - writes.front().timeNs) / 1e6 / double(writes.size() - 1);
}

// Empty when each write is next(the one before) and the mean step lies within
// minMs..maxMs; otherwise what is wrong. The mean goes to the test log.
inline QString stepsProblem(const std::vector<dlportio::RegisterWrite> &writes, int (*next)(int), double minMs,
                            double maxMs)
{
    for (std::size_t i = 1; i < writes.size(); ++i) {
        if (writes[i].value != next(writes[i - 1].value))
            return QStringLiteral("step %1: %2 after %3").arg(i).arg(writes[i].value).arg(writes[i - 1].value);
    }
    const double mean = meanStepMs(writes);
    qInfo("mean step over %zu steps: %.1f ms", writes.size() - 1, mean);
    if (mean < minMs || mean > maxMs)
        return QStringLiteral("mean step %1 ms, not within %2..%3 ms").arg(mean).arg(minMs).arg(maxMs);
    return QString();
}
