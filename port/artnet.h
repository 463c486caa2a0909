#pragma once

// Art-Net 4 packets beyond ArtDmx: ArtPoll, by which a controller asks who is
// there, and ArtPollReply, by which a node (or a controller) answers. Built
// here and read here, for the discovery of nodes (artnetdiscovery.h) and for
// the answer an Art-Net output gives to other consoles (artnetpollanswer.h).
//
// Every reader takes bytes from the network: it checks the length and the
// fields it needs before it reads them, and refuses anything else.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dlportio {

constexpr std::uint16_t artNetUdpPort = 6454;

// ArtPoll as a controller sends it: 14 bytes (ID, OpCode, ProtVer, Flags,
// DiagPriority); Flags 0, so that nodes answer this poll only.
constexpr std::size_t artPollSize = 14;
std::array<unsigned char, artPollSize> buildArtPoll();

// Whether the datagram is an ArtPoll: the ID, the OpCode and a protocol
// version of 14 or later; at least the 12 bytes that carry them (Art-Net
// before version 4 had no further field that a poll needs).
bool isArtPoll(const unsigned char *bytes, std::size_t size);

// The size of ArtPollReply as Art-Net 4 lays it out; readers accept any of at
// least the 207 bytes that older nodes send.
constexpr std::size_t artPollReplySize = 239;
constexpr std::size_t shortestArtPollReply = 207;

// The Style codes of ArtPollReply.
constexpr unsigned char artNetStyleNode = 0x00;
constexpr unsigned char artNetStyleController = 0x01;

// What one ArtPollReply says about its sender, as far as a listing needs it.
struct ArtPollReply
{
    std::uint32_t address = 0;          // the IP field, host byte order
    std::uint32_t bindAddress = 0;      // BindIp: the root device of a node of several parts; 0 when none
    int bindIndex = 0;                  // 0 from nodes that predate it
    std::string shortName;              // raw bytes up to the first NUL, at most 17
    std::string longName;               // raw bytes up to the first NUL, at most 63
    unsigned char style = 0;
    std::vector<int> outputUniverses;   // the 15-bit Port-Address of each port that outputs DMX
    std::vector<int> inputUniverses;    // of each port that sends DMX onto the network
};

std::optional<ArtPollReply> parseArtPollReply(const unsigned char *bytes, std::size_t size);

// What this library says of itself when polled.
struct ArtPollReplyFields
{
    std::uint32_t address = 0;      // the address the poll came in on, host byte order
    std::uint16_t udpPort = artNetUdpPort;
    std::string shortName;          // cut to 17 bytes
    std::string longName;           // cut to 63 bytes
    unsigned char style = artNetStyleController;
    int inputUniverse = -1;         // the Port-Address it sends on; -1: no port
};
std::array<unsigned char, artPollReplySize> buildArtPollReply(const ArtPollReplyFields &fields);

} // namespace dlportio
