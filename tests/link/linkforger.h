#pragma once

// A hostile peer on the Link session's own wire: it hears the other peers'
// "alive" messages and sends alive messages of its own that claim their
// session with any timeline it likes, as anyone on the same network can.
// Link multicasts: use it only in a network namespace of the test's own.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// A timeline as Link sends it: every field a 64-bit integer.
struct WireTimeline
{
    std::int64_t microsPerBeat = 500'000;  // 120 BPM
    std::int64_t beatOrigin = 0;           // in millionths of a beat
    std::int64_t timeOrigin = 0;           // in µs of the session's own (ghost) time
};

// What a peer says of itself in its alive message.
struct HeardPeer
{
    QByteArray nodeId;     // 8 bytes
    QByteArray sessionId;  // 8 bytes
    WireTimeline timeline;
};

class LinkForger
{
public:
    LinkForger();
    ~LinkForger();
    LinkForger(const LinkForger &) = delete;
    LinkForger &operator=(const LinkForger &) = delete;

    // Joins Link's multicast group; empty once it listens, else why not.
    QString start();
    // The next alive message of another peer sent within timeoutMs from now.
    std::optional<HeardPeer> hearPeer(int timeoutMs);
    // One alive message, from a node of the forger's own, that claims
    // sessionId with this timeline; empty once sent, else why not.
    QString claim(const QByteArray &sessionId, const WireTimeline &timeline);

private:
    int socket = -1;
    QByteArray ownNodeId;
};
