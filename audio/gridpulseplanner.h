#pragma once

#include "audio/beatline.h"

#include <cstdint>
#include <optional>

// Plans the sync pulses of a beat source that knows its beats ahead (a Link
// session, the tapped tempo): each pulse half an engine tick before its beat,
// so that the tick nearest the beat takes it, as the sound's pulse scheduler
// does (audio/pulsescheduler.h). A step every second beat or every bar counts
// from the bar's start (beat 0 of the line).
//
// The line may change at any moment (a new tempo in the session, new taps):
// the next pulse is planned on the newest line, and a beat already given is
// not given again when the line moves it a little.
//
// Pure logic on nanosecond times: tests drive it with made-up ones.
class GridPulsePlanner
{
public:
    // A pulse that the thread could not give this soon after its time is
    // dropped rather than given late.
    static constexpr std::int64_t latePulseNs = 30'000'000;

    // A pulse on every beat (1), every second beat (2) or every bar of four (4).
    void setDivision(int beatsPerPulse);
    int division() const { return beatsPerPulse; }

    // No pulse sooner than this after the one given before, however the line
    // moves its beats (taps each move the phase); 0: no such floor.
    void setShortestGapNs(std::int64_t gapNs) { shortestGapNs = gapNs; }

    // The beats from now on; none: no pulses.
    void follow(const std::optional<BeatLine> &line) { current = line; }

    // When the next pulse is due, if one is planned.
    std::optional<std::int64_t> nextPulseNs(std::int64_t nowNs) const;
    // Called at or after nextPulseNs: whether a pulse is to be stored now.
    // Each planned pulse is answered once.
    bool takePulse(std::int64_t nowNs);

private:
    std::optional<double> nextBeat(std::int64_t nowNs) const;

    std::optional<BeatLine> current;
    int beatsPerPulse = 1;
    std::int64_t shortestGapNs = 0;
    std::optional<std::int64_t> lastGivenBeatNs;
    std::int64_t lastGivenAtNs = 0;  // when the pulse given before was
};
