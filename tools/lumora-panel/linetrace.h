#pragma once

// One port line as a lamp shows it. The panel samples the port at the display's
// pace, far slower than the engine's 10 ms ticks, so it follows every register
// write from the ring instead: a pulse that came and went between two frames is
// still seen, and a lamp can be held lit a little after its line fell.

#include <cstdint>

class LineTrace
{
public:
    // Starts from the level the register shows now, with no fall remembered.
    void reset(bool high);
    // The line's level after a write at timeNs (writes in order).
    void record(bool high, std::uint64_t timeNs);

    bool high() const { return isHigh; }
    // Whether the lamp shows lit: the line is high, or it fell at or after sinceNs.
    bool litSince(std::uint64_t sinceNs) const;

private:
    bool isHigh = false;
    bool hasFallen = false;
    std::uint64_t fellAtNs = 0;
};
