#include "bench/artnetchase.h"

#include <cmath>
#include <cstring>

namespace {

constexpr std::uint16_t artNetPort = 6454;
constexpr std::uint16_t opDmx = 0x5000;
constexpr std::size_t udpHeaderBytes = 8;
constexpr std::size_t artDmxHeaderBytes = 18;
constexpr char artNetId[] = "Art-Net";  // with its NUL: 8 bytes

// Steps as counted may differ from the window's length / the period by the
// console's own rounding of the period to its tick and by a late start or
// end; a console that sits idle or steps at another rate is far outside.
constexpr double stepCountTolerance = 0.10;
// A console on a busy machine may send one frame late and so show two steps
// as one; more than this share out of order is not a running light.
constexpr double outOfOrderTolerance = 0.02;

// The one lamp lit at full, or -1.
int litLamp(const LampLevels &levels)
{
    int lit = -1;
    for (int lamp = 0; lamp < chaseLamps; ++lamp) {
        if (levels[lamp] == 0)
            continue;
        if (levels[lamp] != 255 || lit >= 0)
            return -1;
        lit = lamp;
    }
    return lit;
}

}

std::optional<LampLevels> artDmxLampLevels(const std::uint8_t *packet, std::size_t size)
{
    if (size < 20 || (packet[0] >> 4) != 4)
        return std::nullopt;
    const std::size_t ipHeaderBytes = std::size_t(packet[0] & 0x0f) * 4;
    if (size < ipHeaderBytes + udpHeaderBytes + artDmxHeaderBytes + chaseLamps)
        return std::nullopt;
    const std::uint8_t *udp = packet + ipHeaderBytes;
    if (((udp[2] << 8) | udp[3]) != artNetPort)
        return std::nullopt;
    const std::uint8_t *art = udp + udpHeaderBytes;
    if (std::memcmp(art, artNetId, sizeof artNetId) != 0 || (art[8] | (art[9] << 8)) != opDmx)
        return std::nullopt;
    const int universe = art[14] | (art[15] << 8);
    const int length = (art[16] << 8) | art[17];
    if (universe != 0 || length < chaseLamps)
        return std::nullopt;
    LampLevels levels;
    std::memcpy(levels.data(), art + artDmxHeaderBytes, chaseLamps);
    return levels;
}

ChaseCheck checkChase(const std::vector<LampFrame> &frames, double windowSeconds, double stepMs)
{
    ChaseCheck check;
    check.expectedSteps = int(std::lround(windowSeconds * 1000 / stepMs));
    int previousLamp = -1;
    std::int64_t firstStepNs = 0;
    std::int64_t lastStepNs = 0;
    for (const LampFrame &frame : frames) {
        const int lamp = litLamp(frame.levels);
        if (lamp < 0) {
            ++check.otherFrames;
            continue;
        }
        if (check.steps == 0)
            firstStepNs = frame.timeNs;
        lastStepNs = frame.timeNs;
        ++check.steps;
        if (previousLamp >= 0 && lamp == (previousLamp + 1) % chaseLamps)
            ++check.inOrder;
        previousLamp = lamp;
    }
    if (check.steps > 1)
        check.meanPeriodMs = (lastStepNs - firstStepNs) / 1e6 / (check.steps - 1);
    // The first step has no previous one to follow.
    const int outOfOrder = check.steps > 0 ? check.steps - 1 - check.inOrder : 0;
    check.plays = check.expectedSteps > 0
        && std::abs(check.steps - check.expectedSteps) <= stepCountTolerance * check.expectedSteps
        && outOfOrder <= outOfOrderTolerance * check.steps;
    check.summary = QStringLiteral("%1 steps seen in %2 s (%3 expected at %4 ms), %5 of them after the lamp before, "
                                   "%6 other frames, mean step period %7 ms: %8")
                        .arg(check.steps)
                        .arg(windowSeconds, 0, 'f', 1)
                        .arg(check.expectedSteps)
                        .arg(stepMs, 0, 'f', 0)
                        .arg(check.inOrder)
                        .arg(check.otherFrames)
                        .arg(check.meanPeriodMs, 0, 'f', 2)
                        .arg(check.plays ? QStringLiteral("plays the chase") : QStringLiteral("does NOT play the chase"));
    return check;
}
