#pragma once

// How well steps hit the beats: each beat is matched to the nearest unmatched
// step within the tolerance; F-measure from the matches, offsets of the
// matched steps.

#include <cstdint>
#include <vector>

struct BeatScore
{
    int beats = 0;
    int steps = 0;
    int hits = 0;
    double precision = 0;
    double recall = 0;
    double fMeasure = 0;
    // Mean absolute offset (ms) of the matched steps whose beat is counted as
    // locked (see scoreSteps), and how many those were.
    double lockedMeanAbsMs = 0;
    int lockedHits = 0;
    double meanOffsetMs = 0;  // signed, over all hits: positive = late
};

// Times in ns on one clock. A beat counts as locked from the fourth beat of a
// steady tempo on: the scheduler needs three attacks on a grid before it can
// predict, and a tempo change starts the count again (a beat whose interval
// differs by more than 6 % from the one before it).
BeatScore scoreSteps(const std::vector<std::int64_t> &beatsNs, const std::vector<std::int64_t> &stepsNs,
                     std::int64_t toleranceNs = 70'000'000);
