#pragma once

// The figures the beat benchmark gives for one track: how many steps hit the
// beats, at the beat's own level and at any metrical level, how close the
// steps lie once they are on the beat, and how soon that is.

#include <cstdint>
#include <vector>

struct BeatMeasures
{
    int beats = 0;
    int steps = 0;
    double fMeasure = 0;         // steps against the beats, within 70 ms
    double fAnyLevel = 0;        // the best of: the beats, twice as fast, half as fast on either phase
    double lockSeconds = -1;     // from the first beat to the first of four steps in a row within 20 ms; -1 = never
    double lockedMeanAbsMs = 0;  // mean |offset| of the steps that hit a beat, from the lock on
    double meanOffsetMs = 0;     // signed mean offset of all steps that hit a beat; positive = late
    double stepsPerBeat = 0;     // steps per beat from the lock on
};

BeatMeasures measureSteps(const std::vector<std::int64_t> &beatsNs, const std::vector<std::int64_t> &stepsNs);

// A time's offset from the nearest of the sorted beats: positive when it comes after it.
std::int64_t nearestBeatOffset(const std::vector<std::int64_t> &beatsNs, std::int64_t timeNs);

// The median of values (0 when there are none).
double median(std::vector<double> values);
