#pragma once

// The twelve lines that the panel shows: the eight data lines D0..D7 and the four
// indicator lines on the control register, the latter at their connector levels.

#include "tools/lumora-panel/linetrace.h"

#include <array>
#include <cstdint>

namespace dlportio {
struct RegisterWrite;
}

enum class Indicator { Reverse, RandomEffect, SyncPulse, Synchro };
constexpr int indicatorCount = 4;
constexpr int dataLineCount = 8;

// The level at the connector pin of an indicator line. The port inverts control
// bits 0, 1 and 3 between register and pin: reverse is bit 0, random effect
// bit 1, sync pulse bit 2 (not inverted), synchro bit 3.
bool indicatorHigh(Indicator indicator, unsigned char control);

class PortLines
{
public:
    // Starts from the registers as they read now.
    void reset(unsigned char data, unsigned char control);
    // One write from the ring; writes to other registers are ignored.
    void apply(const dlportio::RegisterWrite &write);
    // The registers as they read at nowNs, for a change whose write the ring did
    // not deliver (lost to a full ring, or not yet published).
    void settle(unsigned char data, unsigned char control, std::uint64_t nowNs);

    const LineTrace &dataLine(int bit) const { return data[bit]; }
    const LineTrace &indicatorLine(Indicator indicator) const { return indicators[int(indicator)]; }

private:
    void recordData(unsigned char value, std::uint64_t timeNs);
    void recordControl(unsigned char value, std::uint64_t timeNs);

    std::array<LineTrace, dataLineCount> data;
    std::array<LineTrace, indicatorCount> indicators;
};
