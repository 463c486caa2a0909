/*
 * Acts as one more Ableton Link peer on the loopback interface, so that a session and timeline of
 * the caller's choice can be announced to the peers on this host. start() opens the socket that
 * the other calls use and must succeed before them. hearPeer() then reports the session and
 * timeline of a peer, and claim() sends an alive message with the values it is given. The node id
 * drawn in the constructor marks the messages as the forger's own. Calls that return a QString
 * give the error text, empty on success.
 */
#include "tests/link/linkforger.h"

#include <ableton/link/NodeState.hpp>
#include <ableton/discovery/v1/Messages.hpp>
#include <ableton/platforms/stl/Random.hpp>

#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using ableton::link::NodeId;

// Link's discovery group and port (ableton/discovery/IpV4Interface.hpp).
constexpr const char *groupAddress = "224.76.78.75";
constexpr std::uint16_t groupPort = 20808;
// Seconds the other peers keep the forged node before they forget it.
constexpr std::uint8_t forgedTtl = 5;

// Copies no more than the id holds, so a longer array is cut to its first bytes.
NodeId nodeIdOf(const QByteArray &bytes)
{
    NodeId id;
    std::copy_n(bytes.constData(), std::min<qsizetype>(bytes.size(), qsizetype(id.size())), id.begin());
    return id;
}

QByteArray bytesOf(const NodeId &id)
{
    return QByteArray(reinterpret_cast<const char *>(id.data()), qsizetype(id.size()));
}

// Reads errno, so it has to be called straight after the failed call, before another one can
// change it. The result looks like "bind: Address already in use".
QString lastError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

// Drawn once for the object's life, so repeated claims reach the peers as news from the same node,
// not as new peers.
LinkForger::LinkForger() : ownNodeId(bytesOf(NodeId::random<ableton::platforms::stl::Random>()))
{
}

LinkForger::~LinkForger()
{
    if (socket >= 0)
        ::close(socket);
}

QString LinkForger::start()
{
    // The leading :: is needed because the member of the same name hides the system call here. If
    // a later step fails, the descriptor stays open until the destructor closes it.
    socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return lastError("socket");
    // Both options have to be set before bind(), which would otherwise refuse a port that is
    // already in use.
    const int yes = 1;
    // The peers on this host listen on the same port.
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(groupPort);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0)
        return lastError("bind");
    ip_mreq membership{};
    ::inet_pton(AF_INET, groupAddress, &membership.imr_multiaddr);
    // Joins the group on loopback only; membership belongs to an interface, not to the whole host.
    membership.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
    if (::setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0)
        return lastError("IP_ADD_MEMBERSHIP");
    // Joining affects receiving only. The interface for sending is set separately, or the routing
    // table would choose it and the claims could leave by another one.
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    if (::setsockopt(socket, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback) != 0)
        return lastError("IP_MULTICAST_IF");
    return {};
}

// Returns the first alive message from another node that arrives after the call, or nullopt when
// the time runs out.
std::optional<HeardPeer> LinkForger::hearPeer(int timeoutMs)
{
    namespace v1 = ableton::discovery::v1;
    // What came before the call may be from a peer that has left since.
    std::array<std::uint8_t, v1::kMaxMessageSize> stale{};
    // MSG_DONTWAIT makes recv() fail once the queue is empty, which ends the loop instead of
    // blocking.
    while (::recv(socket, stale.data(), stale.size(), MSG_DONTWAIT) > 0) {
    }
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        pollfd ready{socket, POLLIN, 0};
        // Waits only for the time left: with a limit of 1000 ms and 400 gone, at most 600. The
        // lower bound of 1 matters because the time can run out after the loop's check, and a
        // negative timeout would make poll() wait forever.
        if (::poll(&ready, 1, int(std::max<qint64>(1, timeoutMs - waited.elapsed()))) <= 0)
            continue;
        std::array<std::uint8_t, v1::kMaxMessageSize> message{};
        const ssize_t size = ::recv(socket, message.data(), message.size(), 0);
        if (size <= 0)
            continue;
        // The end of the received bytes, not of the array, so the parser does not read the zeros
        // behind them.
        const auto end = message.begin() + size;
        try {
            const auto [header, payload] = v1::parseMessageHeader<NodeId>(message.begin(), end);
            // The socket is in the group it sends to, so its own claims can come back and must be
            // passed over.
            if (header.messageType != v1::kAlive || bytesOf(header.ident) == ownNodeId)
                continue;
            const auto state = ableton::link::NodeState::fromPayload(header.ident, payload, end);
            HeardPeer peer;
            peer.nodeId = bytesOf(header.ident);
            peer.sessionId = bytesOf(state.sessionId);
            // The timeline is kept in whole micro units: 120 beats a minute are 500000 µs a beat,
            // and a beat origin of 1.5 beats is 1500000.
            peer.timeline.microsPerBeat = state.timeline.tempo.microsPerBeat().count();
            peer.timeline.beatOrigin = state.timeline.beatOrigin.microBeats();
            peer.timeline.timeOrigin = state.timeline.timeOrigin.count();
            return peer;
        } catch (const std::exception &) {
            // Not an alive message Link's parser takes: not a peer's.
        }
    }
    return std::nullopt;
}

// Sends one alive message and does not repeat it. Peers drop the node when its time to live of 5
// seconds has passed, so a claim meant to last longer has to be sent again before that.
QString LinkForger::claim(const QByteArray &sessionId, const WireTimeline &timeline)
{
    namespace link = ableton::link;
    namespace discovery = ableton::discovery;
    link::NodeState state;
    state.nodeId = nodeIdOf(ownNodeId);
    state.sessionId = nodeIdOf(sessionId);
    // Link reads the tempo from the wire as µs a beat; Tempo(µs) keeps it exactly.
    state.timeline = link::Timeline{link::Tempo{std::chrono::microseconds(timeline.microsPerBeat)},
                                    link::Beats{timeline.beatOrigin}, std::chrono::microseconds(timeline.timeOrigin)};
    std::array<std::uint8_t, discovery::v1::kMaxMessageSize> message{};
    const auto end = discovery::v1::aliveMessage(state.nodeId, forgedTtl, toPayload(state), message.begin());
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(groupPort);
    ::inet_pton(AF_INET, groupAddress, &group.sin_addr);
    // Only the part that aliveMessage() filled is sent, up to the end it returned. A datagram goes
    // out whole or not at all, so any other count from sendto() is taken as an error.
    const auto size = std::size_t(end - message.begin());
    if (::sendto(socket, message.data(), size, 0, reinterpret_cast<const sockaddr *>(&group), sizeof group)
        != ssize_t(size))
        return lastError("sendto");
    return {};
}
