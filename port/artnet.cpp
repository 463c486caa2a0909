#include "port/artnet.h"

#include <algorithm>
#include <cstring>

namespace dlportio {

namespace {

constexpr unsigned char artNetId[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
constexpr unsigned opPoll = 0x2000;
constexpr unsigned opPollReply = 0x2100;
constexpr unsigned char protocolVersion = 14;

// ArtPollReply's fields by offset, as Art-Net 4 lays them out.
namespace reply {
constexpr std::size_t ip = 10, port = 14, versionInfo = 16, netSwitch = 18, subSwitch = 19, oem = 20,
                      status1 = 23, shortName = 26, longName = 44, nodeReport = 108, numPorts = 172,
                      portTypes = 174, goodInput = 178, swIn = 186, swOut = 190, style = 200,
                      bindIp = 207, bindIndex = 211, status2 = 212;
constexpr std::size_t shortNameSize = 18, longNameSize = 64, nodeReportSize = 64, ports = 4;
} // namespace reply

constexpr unsigned char portOutputsDmx = 0x80;  // PortTypes: the port outputs what the network sends it
constexpr unsigned char portInputsDmx = 0x40;   // PortTypes: the port sends DMX onto the network

// The ID and the OpCode (little-endian), which every Art-Net packet starts with.
bool hasHeader(const unsigned char *bytes, std::size_t size, unsigned opCode)
{
    return size >= 10 && std::memcmp(bytes, artNetId, sizeof artNetId) == 0 && bytes[8] == (opCode & 0xff)
        && bytes[9] == (opCode >> 8);
}

void putHeader(unsigned char *packet, unsigned opCode)
{
    std::memcpy(packet, artNetId, sizeof artNetId);
    packet[8] = opCode & 0xff;
    packet[9] = opCode >> 8;
}

std::uint32_t get32(const unsigned char *at)
{
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

void put32(unsigned char *at, std::uint32_t value)
{
    at[0] = value >> 24;
    at[1] = (value >> 16) & 0xff;
    at[2] = (value >> 8) & 0xff;
    at[3] = value & 0xff;
}

// A NUL-terminated field that a sender may have filled to the end without one.
std::string textField(const unsigned char *at, std::size_t size)
{
    const auto *begin = reinterpret_cast<const char *>(at);
    return std::string(begin, strnlen(begin, size - 1));
}

void putText(unsigned char *at, std::size_t size, const std::string &text)
{
    std::memcpy(at, text.data(), std::min(text.size(), size - 1));
}

int portAddress(unsigned char netSwitch, unsigned char subSwitch, unsigned char sw)
{
    return (netSwitch & 0x7f) << 8 | (subSwitch & 0x0f) << 4 | (sw & 0x0f);
}

} // namespace

std::array<unsigned char, artPollSize> buildArtPoll()
{
    std::array<unsigned char, artPollSize> packet{};
    putHeader(packet.data(), opPoll);
    packet[10] = 0;                // ProtVerHi
    packet[11] = protocolVersion;  // ProtVerLo
    packet[12] = 0;                // Flags: a reply to this poll only, diagnostics off
    packet[13] = 0;                // DiagPriority
    return packet;
}

bool isArtPoll(const unsigned char *bytes, std::size_t size)
{
    return size >= 12 && hasHeader(bytes, size, opPoll) && (bytes[10] << 8 | bytes[11]) >= protocolVersion;
}

std::optional<ArtPollReply> parseArtPollReply(const unsigned char *bytes, std::size_t size)
{
    // ArtPollReply has no protocol version field; its length tells old from new.
    if (size < shortestArtPollReply || !hasHeader(bytes, size, opPollReply))
        return std::nullopt;
    ArtPollReply parsed;
    parsed.address = get32(bytes + reply::ip);
    parsed.shortName = textField(bytes + reply::shortName, reply::shortNameSize);
    parsed.longName = textField(bytes + reply::longName, reply::longNameSize);
    parsed.style = bytes[reply::style];
    if (size >= reply::bindIndex + 1) {
        parsed.bindAddress = get32(bytes + reply::bindIp);
        parsed.bindIndex = bytes[reply::bindIndex];
    }
    const std::size_t ports = std::min<std::size_t>(bytes[reply::numPorts] << 8 | bytes[reply::numPorts + 1],
                                                    reply::ports);
    const unsigned char net = bytes[reply::netSwitch];
    const unsigned char subNet = bytes[reply::subSwitch];
    for (std::size_t i = 0; i < ports; ++i) {
        const unsigned char type = bytes[reply::portTypes + i];
        if (type & portOutputsDmx)
            parsed.outputUniverses.push_back(portAddress(net, subNet, bytes[reply::swOut + i]));
        if (type & portInputsDmx)
            parsed.inputUniverses.push_back(portAddress(net, subNet, bytes[reply::swIn + i]));
    }
    return parsed;
}

std::array<unsigned char, artPollReplySize> buildArtPollReply(const ArtPollReplyFields &fields)
{
    std::array<unsigned char, artPollReplySize> packet{};
    unsigned char *at = packet.data();
    putHeader(at, opPollReply);
    put32(at + reply::ip, fields.address);
    at[reply::port] = fields.udpPort & 0xff;  // low byte first
    at[reply::port + 1] = fields.udpPort >> 8;
    at[reply::versionInfo + 1] = 1;            // our firmware's version: 1
    at[reply::oem] = 0x00;                     // OemUnknown (0x00ff): no registered product code
    at[reply::oem + 1] = 0xff;
    at[reply::status1] = 0xc0;                 // indicators in normal mode; nothing else to say
    putText(at + reply::shortName, reply::shortNameSize, fields.shortName);
    putText(at + reply::longName, reply::longNameSize, fields.longName);
    putText(at + reply::nodeReport, reply::nodeReportSize, "#0001 [0000] " + fields.shortName + " plays");
    if (fields.inputUniverse >= 0) {
        const int universe = fields.inputUniverse & 0x7fff;
        at[reply::netSwitch] = universe >> 8;
        at[reply::subSwitch] = (universe >> 4) & 0x0f;
        at[reply::numPorts + 1] = 1;
        at[reply::portTypes] = portInputsDmx;  // DMX512 from us onto the network
        at[reply::goodInput] = 0x80;           // data received: we send frames
        at[reply::swIn] = universe & 0x0f;
    }
    at[reply::style] = fields.style;
    put32(at + reply::bindIp, fields.address);
    at[reply::bindIndex] = 1;                  // the root device, the only one
    at[reply::status2] = 0x08;                 // 15-bit Port-Addresses
    return packet;
}

} // namespace dlportio
