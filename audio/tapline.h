#pragma once

#include "audio/beatline.h"
#include "audio/taptempo.h"

#include <mutex>
#include <optional>

// The operator's taps as a beat source: no beats until three taps in a row
// make a tempo; then the beats run on at it from the last tap, which starts a
// bar, until the next taps or a tempo typed in.
//
// Each tap moves the phase to itself, so a burst of taps would give a beat at
// almost every tap: whatever the taps, no two steps come closer than a beat
// of the fastest tapped tempo (240 BPM: 250 ms), and a typed tempo is held to it too.
class TapLine final : public BeatLineSource
{
public:
    std::optional<BeatLine> lineAt(std::int64_t nowNs) override;
    void tap(std::int64_t nowNs) override;
    void setTempo(double bpm, std::int64_t nowNs) override;
    std::int64_t shortestPulseGapNs() const override;

private:
    // The window taps while the pulse thread reads the line.
    std::mutex guard;
    TapTempo taps;
    std::optional<BeatLine> line;
};
