#pragma once

#include "audio/beatline.h"
#include "audio/taptempo.h"

#include <mutex>
#include <optional>

// The operator's taps as a beat source: no beats until three taps in a row
// make a tempo; then the beats run on at it from the last tap, which starts a
// bar, until the next taps or a tempo typed in.
class TapLine final : public BeatLineSource
{
public:
    std::optional<BeatLine> lineAt(std::int64_t nowNs) override;
    void tap(std::int64_t nowNs) override;
    void setTempo(double bpm, std::int64_t nowNs) override;

private:
    // The window taps while the pulse thread reads the line.
    std::mutex guard;
    TapTempo taps;
    std::optional<BeatLine> line;
};
