#pragma once

#include <cstdint>
#include <vector>

// Figures for a run of steps against the period they should have.
struct StepStats
{
    std::size_t periods = 0;     // step periods measured
    double meanRatio = 0;        // mean period / ideal period
    double p50ErrorMs = 0;       // |period - ideal| percentiles, milliseconds
    double p99ErrorMs = 0;
    double maxErrorMs = 0;
    double driftMs = 0;          // (last step - first step) - periods * ideal
};

// The benchmarks play the running light, which never shows 0 on all eight
// outputs: a data write of 0 is the stroboscope's dark write after a step, any
// other data write is a step.
bool isStepWrite(unsigned long address, unsigned char value);

// stepTimesNs: the times of successive steps (CLOCK_MONOTONIC).
StepStats stepStats(const std::vector<std::uint64_t> &stepTimesNs, double idealPeriodMs);
