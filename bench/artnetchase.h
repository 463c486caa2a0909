#pragma once

// Whether a DMX console really plays a running light, judged from the
// Art-Net frames it sends: the frames whose first lamps' levels change are
// its steps; a running light lights one lamp after the other.

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr int chaseLamps = 8;
using LampLevels = std::array<std::uint8_t, chaseLamps>;

// The levels of the first chaseLamps channels of universe 0 in an ArtDmx
// packet sent to the Art-Net port, given as a raw IPv4 socket reads it (IP
// header, UDP header, payload); nothing for any other packet.
std::optional<LampLevels> artDmxLampLevels(const std::uint8_t *packet, std::size_t size);

struct LampFrame
{
    std::int64_t timeNs;
    LampLevels levels;
};

struct ChaseCheck
{
    int expectedSteps = 0;   // the window's length / the step period
    int steps = 0;           // changes to a frame with one lamp lit
    int inOrder = 0;         // of those, the ones that lit the lamp after the previous one
    int otherFrames = 0;     // changes to a frame that is not one lamp lit
    double meanPeriodMs = 0; // between the first and the last step
    bool plays = false;      // steps within 10 % of expected, nearly all of them in order
    QString summary;
};

// frames: the changes seen during windowSeconds, in their order.
ChaseCheck checkChase(const std::vector<LampFrame> &frames, double windowSeconds, double stepMs);
