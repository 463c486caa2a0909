#include "tools/lumora-port/dmxreceiver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

unsigned get16(const unsigned char *at)
{
    return unsigned(at[0]) << 8 | at[1];
}

unsigned long get32(const unsigned char *at)
{
    return (unsigned long)get16(at) << 16 | get16(at + 2);
}

// ArtDmx: the 18-byte header, then Length slots (1..512) that the datagram
// must hold; a protocol version from 14 on.
std::optional<ReceivedFrame> parseArtDmx(const unsigned char *bytes, std::size_t size)
{
    constexpr std::size_t header = 18;
    if (size < header || std::memcmp(bytes, "Art-Net", 8) != 0 || bytes[8] != 0x00 || bytes[9] != 0x50
        || get16(bytes + 10) < 14)
        return std::nullopt;
    const std::size_t length = get16(bytes + 16);
    if (length < 1 || length > 512 || length > size - header)
        return std::nullopt;
    ReceivedFrame frame;
    frame.sequence = bytes[12];
    frame.universe = bytes[14] | (bytes[15] & 0x7f) << 8;
    frame.levels.assign(bytes + header, bytes + header + length);
    return frame;
}

// An E1.31 layer's flags and length: the flags 0x7, the length the rest of
// the datagram from the layer's start.
bool layerFills(const unsigned char *bytes, std::size_t size, std::size_t start)
{
    const unsigned flagsAndLength = get16(bytes + start);
    return (flagsAndLength >> 12) == 0x7 && (flagsAndLength & 0x0fff) == size - start;
}

// An E1.31 data packet: every layer's length matches the datagram, the DMP
// layer addresses the slots from 0 one by one, and its count (the start code
// and up to 512 slots) is what the datagram holds.
std::optional<ReceivedFrame> parseE131Data(const unsigned char *bytes, std::size_t size)
{
    constexpr std::size_t firstSlot = 126;
    if (size < firstSlot || size > firstSlot + 512 || get16(bytes) != 0x0010
        || std::memcmp(bytes + 4, "ASC-E1.17\0\0\0", 12) != 0 || get32(bytes + 18) != 0x00000004
        || get32(bytes + 40) != 0x00000002 || bytes[117] != 0x02 || bytes[118] != 0xa1 || get16(bytes + 119) != 0
        || get16(bytes + 121) != 1 || bytes[125] != 0x00)
        return std::nullopt;
    if (!layerFills(bytes, size, 16) || !layerFills(bytes, size, 38) || !layerFills(bytes, size, 115)
        || get16(bytes + 123) != size - (firstSlot - 1))
        return std::nullopt;
    ReceivedFrame frame;
    frame.sourceName.assign(reinterpret_cast<const char *>(bytes + 44), strnlen(reinterpret_cast<const char *>(bytes + 44), 64));
    frame.priority = bytes[108];
    frame.sequence = bytes[111];
    frame.streamTerminated = (bytes[112] & 0x40) != 0;
    frame.universe = int(get16(bytes + 113));
    frame.levels.assign(bytes + firstSlot, bytes + size);
    return frame;
}

} // namespace

std::optional<ReceivedFrame> parseDmxDatagram(DmxProtocol protocol, const unsigned char *bytes, std::size_t size)
{
    return protocol == DmxProtocol::ArtNet ? parseArtDmx(bytes, size) : parseE131Data(bytes, size);
}

std::string frameLine(DmxProtocol protocol, const ReceivedFrame &frame, const std::string &from)
{
    std::string line = protocol == DmxProtocol::ArtNet ? "artnet" : "sacn";
    line += " universe " + std::to_string(frame.universe) + " seq " + std::to_string(frame.sequence);
    if (protocol == DmxProtocol::Sacn)
        line += " priority " + std::to_string(frame.priority);
    line += " from " + from;
    if (protocol == DmxProtocol::Sacn)
        line += " \"" + printableText(frame.sourceName) + "\"";
    line += ":";
    if (frame.streamTerminated)
        return line + " stream terminated";
    constexpr std::size_t shown = 16;
    for (std::size_t i = 0; i < shown; ++i)
        line += i < frame.levels.size() ? " " + std::to_string(frame.levels[i]) : std::string(" -");
    return line;
}
