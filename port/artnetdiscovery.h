#pragma once

// Finding the Art-Net nodes of the networks this computer is on: an ArtPoll to
// the directed broadcast address of each IPv4 interface that is up (or to one
// address), then the ArtPollReply packets that come back within a bounded
// time. The library's export DlPortDiscoverArtNet (dlportioinfo.h) and
// lumora-port discover artnet are built on it.

#include "port/artnet.h"
#include "port/dlportioinfo.h"
#include "port/output.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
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
    std::vector<int> universes; // the lowest Port-Addresses of its outputs, ascending, each once
    std::size_t moreUniverses = 0; // how many more it has beyond those
};

// Gathers the answers into nodes. A node is known by the root device's
// address (BindIp) where it gives one, else by the address in its answer,
// else by the address the answer came from; its names are those of its
// lowest bind index.
//
// Anyone on the network can answer, and write any address into the answer.
// So a node is kept apart by the address that its answers came from too: an
// answer from elsewhere that claims a node's address is a node of its own,
// and cannot rename it or add to its universes. The list is bounded, and no
// one sender fills it: beyond its share, a sender's further nodes are not
// listed, and the nodes that could not be are counted.
class ArtNetNodeCollector
{
public:
    // The most nodes listed: a flood of forged answers cannot grow it further.
    static constexpr std::size_t mostNodes = 4096;
    // The most nodes listed from one sender's address. A node answers from
    // its own address, all its parts too; a sender of many is forging them.
    static constexpr std::size_t mostNodesPerSender = 16;
    // The most universes listed per node; the rest are counted. A node of
    // 256 parts may have 1024, and a forged answer any of the 32768.
    static constexpr std::size_t mostUniversesListed = 64;

    // senderAddress: where the datagram came from, host byte order. Answers
    // whether it was an ArtPollReply.
    bool add(const unsigned char *bytes, std::size_t size, std::uint32_t senderAddress);
    // Ordered by address, as numbers, and by the sender's address.
    std::vector<ArtNetNode> nodes() const;
    // Nodes that answered but are not listed, counted up to mostNodes: at
    // least that many.
    std::size_t unlistedNodes() const { return unlisted.size(); }

private:
    // The node's address in the high half, its sender's in the low half.
    using Key = std::uint64_t;
    struct Gathered
    {
        ArtNetNode node;
        int namesFromBindIndex = 0;
        bool named = false;
        std::vector<std::uint64_t> universes; // one bit per Port-Address, once it has one
    };
    std::map<Key, Gathered> gathered;
    std::map<std::uint32_t, std::size_t> nodesOfSender;
    std::set<Key> unlisted;
};

struct ArtNetDiscovery
{
    std::vector<ArtNetNode> nodes;
    std::vector<std::string> polled;      // where the polls went: "10.0.0.255:6454"
    std::optional<OutputProblem> problem; // why nothing could be polled
    std::size_t unlistedNodes = 0;        // nodes that answered beyond the list's bounds (at least)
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

// The discovery as the export hands it over (the format is the export's, in
// dlportioinfo.h): one block of lines per node, blocks separated by an empty
// line, and a closing block "more-nodes=N" when nodes are not listed. Or,
// when nothing could be polled, the lines reason= and detail= (and the
// reason's arguments). At most room bytes: whole blocks in order, each that
// would not fit passed over and counted in more-nodes.
std::string describeArtNetDiscovery(const ArtNetDiscovery &discovery,
                                    std::size_t room = DLPORTIO_DISCOVER_ARTNET_BUFFER_SIZE - 1);

} // namespace dlportio
