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

void addUniverses(std::vector<int> &universes, const std::vector<int> &more)
{
    universes.insert(universes.end(), more.begin(), more.end());
    std::sort(universes.begin(), universes.end());
    universes.erase(std::unique(universes.begin(), universes.end()), universes.end());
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
    return fd;
}

} // namespace

bool ArtNetNodeCollector::add(const unsigned char *bytes, std::size_t size, std::uint32_t senderAddress)
{
    const auto reply = parseArtPollReply(bytes, size);
    if (!reply)
        return false;
    const std::uint32_t own = reply->address ? reply->address : senderAddress;
    const std::uint32_t key = reply->bindAddress ? reply->bindAddress : own;
    auto found = gathered.find(key);
    if (found == gathered.end()) {
        if (gathered.size() >= mostNodes)
            return true;
        found = gathered.emplace(key, Gathered{}).first;
        found->second.node.address = addressText(key);
    }
    Gathered &node = found->second;
    if (!node.named || reply->bindIndex < node.namesFromBindIndex) {
        node.node.shortName = reply->shortName;
        node.node.longName = reply->longName;
        node.namesFromBindIndex = reply->bindIndex;
        node.named = true;
    }
    addUniverses(node.node.universes, reply->outputUniverses);
    return true;
}

std::vector<ArtNetNode> ArtNetNodeCollector::nodes() const
{
    std::vector<ArtNetNode> nodes;
    for (const auto &[key, node] : gathered)
        nodes.push_back(node.node);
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
        unsigned char datagram[1024];
        sockaddr_in sender{};
        socklen_t senderSize = sizeof sender;
        const ssize_t size = ::recvfrom(fd, datagram, sizeof datagram, MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr *>(&sender), &senderSize);
        if (size > 0)
            collector.add(datagram, std::size_t(size), ntohl(sender.sin_addr.s_addr));
    }
    ::close(fd);
    discovery.nodes = collector.nodes();
    return discovery;
}

std::string describeArtNetDiscovery(const ArtNetDiscovery &discovery)
{
    std::string text;
    if (discovery.problem) {
        text = "reason=" + discovery.problem->reason + "\ndetail=" + discovery.problem->detail + "\n";
        for (const auto &[name, value] : discovery.problem->arguments)
            text += name + "=" + value + "\n";
        return text;
    }
    for (const ArtNetNode &node : discovery.nodes) {
        if (!text.empty())
            text += "\n";
        text += "address=" + node.address + "\nshort-name=" + printableText(node.shortName)
            + "\nlong-name=" + printableText(node.longName) + "\nuniverses=";
        for (std::size_t i = 0; i < node.universes.size(); ++i)
            text += (i ? " " : "") + std::to_string(node.universes[i]);
        text += "\n";
    }
    return text;
}

} // namespace dlportio
