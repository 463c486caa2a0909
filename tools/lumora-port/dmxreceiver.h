#pragma once

// What lumora-port dmx --listen makes of a datagram: the DMX frame of an
// ArtDmx or an E1.31 data packet, as far as a user needs to see it.

#include "port/printabletext.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

using dlportio::printableText;

enum class DmxProtocol { ArtNet, Sacn };

struct ReceivedFrame
{
    int universe = 0;              // Art-Net: the Port-Address
    int sequence = 0;
    int priority = -1;             // sACN only
    bool streamTerminated = false; // sACN only
    std::string sourceName;        // sACN only
    std::vector<unsigned char> levels;
};

// Nothing for a datagram that is not a DMX frame of that protocol.
std::optional<ReceivedFrame> parseDmxDatagram(DmxProtocol protocol, const unsigned char *bytes, std::size_t size);

// "artnet universe 3 seq 17 from 127.0.0.1: 255 0 ..." with the first sixteen
// levels ("-" for slots the frame does not carry); sACN's source name in
// quotes, as printableText shows it.
std::string frameLine(DmxProtocol protocol, const ReceivedFrame &frame, const std::string &from);
