#pragma once

// The twelve lines that the panel shows: the eight data lines D0..D7 and the four
// indicator lines on the control register, the latter at their connector levels.

#include "port/simport.h"
#include "tools/lumora-panel/linetrace.h"
#include "wiring/portwiring.h"

#include <array>
#include <cstdint>

// The panel's indicator lamps are the port's indicator lines, in their order.
using Indicator = portwiring::IndicatorLine;
constexpr int indicatorCount = portwiring::indicatorLineCount;
constexpr int dataLineCount = 8;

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
