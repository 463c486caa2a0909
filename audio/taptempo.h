#pragma once

#include <cstdint>
#include <deque>
#include <optional>

// A beat grid: a beat at beatNs, one every periodNs, on CLOCK_MONOTONIC.
struct TappedGrid
{
    std::int64_t beatNs;
    double periodNs;

    double bpm() const { return 60e9 / periodNs; }
};

// Tap tempo: the operator taps along with the music. Three or more taps, each
// within two seconds of the one before, make a grid: its tempo is the mean of
// the last four intervals (held to 40..240 beats per minute), its phase the
// last tap. A pause longer than two seconds starts the count again, so taps
// for a new song never mix with the old song's.
//
// Pure logic on nanosecond times: the caller owns the clock, so tests tap on a
// made-up one.
class TapTempo
{
public:
    static constexpr std::int64_t longestGapNs = 2'000'000'000;
    static constexpr int tapsNeeded = 3;
    static constexpr int intervalsAveraged = 4;
    static constexpr double slowestBpm = 40;
    static constexpr double fastestBpm = 240;

    // A tap at nowNs; the grid it makes, once there are enough taps in a row.
    std::optional<TappedGrid> tap(std::int64_t nowNs);

private:
    std::deque<std::int64_t> taps;  // the current run's latest taps, oldest first
};
