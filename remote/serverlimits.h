#pragma once

#include "remote/requestframing.h"

#include <cstdint>

// How much the server takes from anyone before it closes the connection.
// The tests make the times short; the program uses these.
struct ServerLimits
{
    FramingLimits framing;
    int requestTimeoutMs = 10000;       // from a request's first byte to its last
    // A connection that no paired device's request came on yet: from its
    // opening to its first request's last byte, and from each later request's
    // first byte to its last. A phone sends its few hundred bytes at once.
    int unpairedRequestTimeoutMs = 5000;
    int idleTimeoutMs = 30000;          // an open connection between requests
    // HTTP connections open at once, from everybody and from one address:
    // past either, an unpaired one makes room (ConnectionTable).
    int maxConnections = 128;
    int maxConnectionsPerAddress = 32;
    int maxWebSockets = 16;             // pages connected at once
    int maxMessageBytes = 1024;         // one WebSocket message from a page
    int badMessagesPerSecond = 50;      // beyond that, the WebSocket is closed
    std::int64_t maxUnsentBytes = 256 * 1024;  // a page that does not read is closed
    int closeAnswerTimeoutMs = 2000;    // a page closed by the server that does not answer is cut off
    int updateIntervalMs = 40;          // 25 state updates a second, changes only
};
