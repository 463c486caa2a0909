#include "audio/gridpulseplanner.h"

#include "audio/pulsescheduler.h"

#include <cmath>

namespace {
constexpr std::int64_t halfTickNs = PulseScheduler::tickNs / 2;
}

void GridPulsePlanner::setDivision(int beats)
{
    beatsPerPulse = beats == 2 || beats == 4 ? beats : 1;
}

// The first beat of the division whose pulse is not yet too late, and which
// is not the beat given last (half a beat apart at least), nor sooner than the
// shortest gap after it.
std::optional<double> GridPulsePlanner::nextBeat(std::int64_t nowNs) const
{
    if (!current || !(current->periodNs > 0))
        return std::nullopt;
    double beat = std::ceil(current->beatAtNs(nowNs + halfTickNs - latePulseNs));
    if (lastGivenBeatNs) {
        const double afterGiven = current->beatAtNs(*lastGivenBeatNs) + 0.5;
        if (beat < afterGiven)
            beat = std::ceil(afterGiven);
        const double afterGap = current->beatAtNs(lastGivenAtNs + shortestGapNs + halfTickNs);
        if (shortestGapNs > 0 && beat < afterGap)
            beat = std::ceil(afterGap);
    }
    const double inDivision = std::fmod(beat, double(beatsPerPulse));
    if (inDivision != 0)
        beat += double(beatsPerPulse) - (inDivision < 0 ? inDivision + beatsPerPulse : inDivision);
    return beat;
}

std::optional<std::int64_t> GridPulsePlanner::nextPulseNs(std::int64_t nowNs) const
{
    const std::optional<double> beat = nextBeat(nowNs);
    if (!beat)
        return std::nullopt;
    return std::llround(current->nsAtBeat(*beat)) - halfTickNs;
}

bool GridPulsePlanner::takePulse(std::int64_t nowNs)
{
    const std::optional<double> beat = nextBeat(nowNs);
    if (!beat)
        return false;
    const std::int64_t beatNs = std::llround(current->nsAtBeat(*beat));
    if (beatNs - halfTickNs > nowNs)
        return false;
    lastGivenBeatNs = beatNs;
    lastGivenAtNs = nowNs;
    return true;
}
