#include "port/artnetdiscovery.h"

#include "port/dmxnetwork.h"
#include "port/printabletext.h"
#include "port/simport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dlportio {

namespace {

std::string addressText(std::uint32_t address)
{
    const in_addr inet{htonl(address)};
    char buffer[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &inet, buffer, sizeof buffer);
    return buffer;
}

constexpr std::size_t portAddresses = 32768;
constexpr std::size_t bitsPerWord = 64;

void addUniverses(std::vector<std::uint64_t> &bits, const std::vector<int> &more)
{
    if (more.empty())
        return;
    bits.resize(portAddresses / bitsPerWord);
    for (const int universe : more) {
        const auto at = std::size_t(universe) % portAddresses;
        bits[at / bitsPerWord] |= std::uint64_t(1) << (at % bitsPerWord);
    }
}

// The lowest universes in the list, the rest counted.
void listUniverses(const std::vector<std::uint64_t> &bits, ArtNetNode &node)
{
    for (std::size_t word = 0; word < bits.size(); ++word) {
        for (std::uint64_t left = bits[word]; left != 0; left &= left - 1) {
            if (node.universes.size() < ArtNetNodeCollector::mostUniversesListed)
                node.universes.push_back(int(word * bitsPerWord + std::size_t(__builtin_ctzll(left))));
            else
                ++node.moreUniverses;
        }
    }
}

// Where the polls go: the one target given, or the directed broadcast of
// every interface that has one (loopback and point-to-point have none).
std::vector<NetworkTarget> pollTargets(const std::string &to, std::optional<OutputProblem> &problem)
{
    std::vector<NetworkTarget> targets;
    if (!to.empty()) {
        OutputProblem wrong;
        if (const auto target = parseNetworkTarget(to, artNetUdpPort, wrong))
            targets.push_back(*target);
        else
            problem = wrong.reason.empty() ? OutputProblem{DLPORTIO_REASON_BAD_SETTING, wrong.detail} : wrong;
        return targets;
    }
    for (const NetworkInterface &interface : networkInterfaces()) {
        OutputProblem ignored;
        if (interface.broadcast.empty())
            continue;
        if (const auto target = parseNetworkTarget(interface.broadcast, artNetUdpPort, ignored))
            targets.push_back(*target);
    }
    if (targets.empty())
        problem = OutputProblem{DLPORTIO_REASON_NO_NETWORK_INTERFACE,
                                "Art-Net discovery: no network interface with a broadcast address is up"};
    return targets;
}

// A socket for the polls and the answers, on the Art-Net port if it can be
// had beside other programs, else on any; -1 with why in problem.
int discoverySocket(std::optional<OutputProblem> &problem)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        const std::string cause = std::strerror(errno);
        problem = OutputProblem{DLPORTIO_REASON_NO_SOCKET, "Art-Net discovery: no UDP socket: " + cause,
                                {{DLPORTIO_ARGUMENT_SYSTEM_ERROR, cause}}};
        return -1;
    }
    if (!bindSharedUdp(fd, INADDR_ANY, artNetUdpPort))
        bindSharedUdp(fd, INADDR_ANY, 0);
    // Room for a burst of answers beside a flood (the system may give less).
    const int queueBytes = 4 * 1024 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &queueBytes, sizeof queueBytes);
    return fd;
}

} // namespace

bool ArtNetNodeCollector::add(const unsigned char *bytes, std::size_t size, std::uint32_t senderAddress)
{
    const auto reply = parseArtPollReply(bytes, size);
    if (!reply)
        return false;
    const std::uint32_t own = reply->address ? reply->address : senderAddress;
    const std::uint32_t address = reply->bindAddress ? reply->bindAddress : own;
    const Key key = Key(address) << 32 | senderAddress;
    auto found = gathered.find(key);
    if (found == gathered.end()) {
        const auto share = nodesOfSender.find(senderAddress);
        const std::size_t listedFromSender = share == nodesOfSender.end() ? 0 : share->second;
        if (gathered.size() >= mostNodes || listedFromSender >= mostNodesPerSender) {
            if (unlisted.size() < mostNodes)
                unlisted.insert(key);
            return true;
        }
        ++nodesOfSender[senderAddress];
        found = gathered.emplace(key, Gathered{}).first;
        found->second.node.address = addressText(address);
    }
    Gathered &node = found->second;
    if (!node.named || reply->bindIndex < node.namesFromBindIndex) {
        node.node.shortName = reply->shortName;
        node.node.longName = reply->longName;
        node.namesFromBindIndex = reply->bindIndex;
        node.named = true;
    }
    addUniverses(node.universes, reply->outputUniverses);
    return true;
}

std::vector<ArtNetNode> ArtNetNodeCollector::nodes() const
{
    std::vector<ArtNetNode> nodes;
    for (const auto &[key, gatheredNode] : gathered) {
        nodes.push_back(gatheredNode.node);
        listUniverses(gatheredNode.universes, nodes.back());
    }
    return nodes;
}

ArtNetDiscovery discoverArtNetNodes(const std::string &to, int milliseconds)
{
    ArtNetDiscovery discovery;
    const std::vector<NetworkTarget> targets = pollTargets(to, discovery.problem);
    if (discovery.problem)
        return discovery;
    const int fd = discoverySocket(discovery.problem);
    if (fd < 0)
        return discovery;

    const auto poll = buildArtPoll();
    for (const NetworkTarget &target : targets) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(target.address);
        address.sin_port = htons(target.port);
        // A network that refuses one poll leaves the others to answer.
        ::sendto(fd, poll.data(), poll.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr *>(&address), sizeof address);
        discovery.polled.push_back(target.text());
    }

    ArtNetNodeCollector collector;
    const std::uint64_t endAt =
        monotonicNowNs() + std::uint64_t(std::clamp(milliseconds, 0, longestDiscoveryMs)) * 1'000'000u;
    for (std::uint64_t now = monotonicNowNs(); now < endAt; now = monotonicNowNs()) {
        pollfd ready{fd, POLLIN, 0};
        const int waitMs = int((endAt - now + 999'999) / 1'000'000);
        if (::poll(&ready, 1, waitMs) <= 0)
            continue;
        // All that is there, a bounded batch at a time: under a flood of
        // answers the socket's queue is emptied as fast as it can be, so that
        // fewer of the other nodes' answers find it full.
        for (int batch = 0; batch < 256; ++batch) {
            unsigned char datagram[1024];
            sockaddr_in sender{};
            socklen_t senderSize = sizeof sender;
            const ssize_t size = ::recvfrom(fd, datagram, sizeof datagram, MSG_DONTWAIT,
                                            reinterpret_cast<sockaddr *>(&sender), &senderSize);
            if (size < 0)
                break;
            collector.add(datagram, std::size_t(size), ntohl(sender.sin_addr.s_addr));
        }
    }
    ::close(fd);
    discovery.nodes = collector.nodes();
    discovery.unlistedNodes = collector.unlistedNodes();
    return discovery;
}

std::string describeArtNetDiscovery(const ArtNetDiscovery &discovery, std::size_t room)
{
    if (discovery.problem) {
        std::string text = "reason=" + discovery.problem->reason + "\ndetail=" + discovery.problem->detail + "\n";
        for (const auto &[name, value] : discovery.problem->arguments)
            text += name + "=" + value + "\n";
        return text;
    }
    std::vector<std::string> blocks;
    for (const ArtNetNode &node : discovery.nodes) {
        std::string block = "address=" + node.address + "\nshort-name=" + printableText(node.shortName)
            + "\nlong-name=" + printableText(node.longName) + "\nuniverses=";
        for (std::size_t i = 0; i < node.universes.size(); ++i)
            block += (i ? " " : "") + std::to_string(node.universes[i]);
        block += "\n";
        if (node.moreUniverses)
            block += "more-universes=" + std::to_string(node.moreUniverses) + "\n";
        blocks.push_back(std::move(block));
    }
    const auto closing = [](std::size_t more) { return more ? "more-nodes=" + std::to_string(more) + "\n" : ""; };
    const auto append = [](std::string &text, const std::string &block) {
        if (!block.empty())
            text += (text.empty() ? "" : "\n") + block;
    };

    std::string whole;
    for (const std::string &block : blocks)
        append(whole, block);
    append(whole, closing(discovery.unlistedNodes));
    if (whole.size() <= room)
        return whole;

    // Too little room: whole blocks in order, each that would not fit passed
    // over (a large one never takes the place of those after it), and room
    // kept for the closing block whatever it counts, so that the note that
    // nodes are missing is never the one left out.
    const std::size_t kept = 1 + closing(discovery.unlistedNodes + blocks.size()).size();
    std::string text;
    std::size_t leftOut = 0;
    for (const std::string &block : blocks) {
        if (text.size() + (text.empty() ? 0 : 1) + block.size() + kept <= room)
            append(text, block);
        else
            ++leftOut;
    }
    const std::string more = closing(discovery.unlistedNodes + leftOut);
    if (text.size() + (text.empty() ? 0 : 1) + more.size() <= room)
        append(text, more);
    return text;
}

} // namespace dlportio
