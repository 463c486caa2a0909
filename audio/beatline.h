#pragma once

#include <cstdint>
#include <optional>

// The beats as a line through time: at atNs the beat count is beatAt, one beat
// every periodNs. Beat 0, 4, 8, ... start a bar of four. Times are
// CLOCK_MONOTONIC nanoseconds.
struct BeatLine
{
    std::int64_t atNs = 0;
    double beatAt = 0;
    double periodNs = 0;

    double beatAtNs(std::int64_t ns) const { return beatAt + double(ns - atNs) / periodNs; }
    double nsAtBeat(double beat) const { return double(atNs) + (beat - beatAt) * periodNs; }
    double bpm() const { return 60e9 / periodNs; }
};

// Why a source's own line is not followed now, its last good line running on
// in its place (audio/beatlineguard.h). The pulse thread tells the window
// through the meter.
enum class LineDoubt {
    None,
    TempoOutOfRange,  // not within 20..999 BPM, or no number at all
    BeatStandsStill,  // the beat does not move with time
    BeatJumps,        // the beat moves, but not as its tempo says
};

// A beat source that knows its beats ahead (a Link session, the tapped tempo):
// the pulse thread asks it for the line now and then (audio/beatlineworker.h),
// never the engine thread.
class BeatLineSource
{
public:
    virtual ~BeatLineSource() = default;
    // The line as it stands at nowNs; none while the source has no beat yet.
    // Called on the pulse thread.
    virtual std::optional<BeatLine> lineAt(std::int64_t nowNs) = 0;
    // The other members of the session, for a source that has any; -1 otherwise.
    virtual int peers() const { return -1; }
    // No two pulses closer than this, however the line moves; 0: no such floor.
    virtual std::int64_t shortestPulseGapNs() const { return 0; }
    // Why lineAt gives the last good line in place of the source's own, at
    // nowNs; on the pulse thread.
    virtual LineDoubt doubt(std::int64_t /*nowNs*/) const { return LineDoubt::None; }
    // The operator's tap at nowNs, and a tempo the operator typed in: on the window's thread.
    virtual void tap(std::int64_t nowNs) = 0;
    virtual void setTempo(double bpm, std::int64_t nowNs) = 0;
};
