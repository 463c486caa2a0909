#pragma once

// Finding the Art-Net nodes of the networks this computer is on: an ArtPoll to
// the directed broadcast address of each IPv4 interface that is up (or to one
// address), then the ArtPollReply packets that come back within a bounded
// time. The library's export DlPortDiscoverArtNet (dlportioinfo.h) and
// lumora-port discover artnet are built on it.

#include "port/artnet.h"
#include "port/output.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dlportio {

// One node, from all its answers: a node of several parts answers once per
// part (its bind indices), each with up to four ports.
struct ArtNetNode
{
    std::string address;        // 10.0.0.50
    std::string shortName;      // raw bytes from the network: a reader escapes them (printableText)
    std::string longName;
    std::vector<int> universes; // the Port-Addresses of its outputs, ascending, each once
};

// Gathers the answers into nodes. A node is known by the root device's
// address (BindIp) where it gives one, else by the address in its answer,
// else by the address the answer came from; its names are those of its
// lowest bind index.
class ArtNetNodeCollector
{
public:
    // The most nodes kept: a flood of forged answers cannot grow it further.
    static constexpr std::size_t mostNodes = 4096;

    // senderAddress: where the datagram came from, host byte order. Answers
    // whether it was an ArtPollReply.
    bool add(const unsigned char *bytes, std::size_t size, std::uint32_t senderAddress);
    // Ordered by address, as numbers.
    std::vector<ArtNetNode> nodes() const;

private:
    struct Gathered
    {
        ArtNetNode node;
        int namesFromBindIndex = 0;
        bool named = false;
    };
    std::map<std::uint32_t, Gathered> gathered;
};

struct ArtNetDiscovery
{
    std::vector<ArtNetNode> nodes;
    std::vector<std::string> polled;      // where the polls went: "10.0.0.255:6454"
    std::optional<OutputProblem> problem; // why nothing could be polled
};

// The bounds of the time a discovery takes, in milliseconds.
constexpr int longestDiscoveryMs = 60'000;

// Polls and collects for milliseconds (0..longestDiscoveryMs; beyond, the
// nearest bound), then answers. to: "HOST[:PORT]", an IPv4 address, a
// broadcast address or a single node; empty for the directed broadcast of
// every interface that is up. Listens on the Art-Net port where it can have
// it (nodes answer there, often by broadcast), shared with other Art-Net
// programs on this computer; otherwise on a port of the system's choosing,
// where the nodes that answer to the poll's sender still reach it.
ArtNetDiscovery discoverArtNetNodes(const std::string &to, int milliseconds);

// The discovery as the export hands it over: one block of lines per node,
// blocks separated by an empty line:
//   address=10.0.0.50
//   short-name=...       (escaped as printableText does)
//   long-name=...
//   universes=0 1 17     (empty when it has no output)
// Or, when nothing could be polled, the lines reason= and detail= (and the
// reason's arguments).
std::string describeArtNetDiscovery(const ArtNetDiscovery &discovery);

} // namespace dlportio
