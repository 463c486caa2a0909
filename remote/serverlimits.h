#pragma once

#include "remote/requestframing.h"

#include <cstdint>

// How much the server takes from anyone before it closes the connection.
// The tests make the times short; the program uses these.
struct ServerLimits
{
    FramingLimits framing;
    int requestTimeoutMs = 10000;       // from a request's first byte to its last
    int idleTimeoutMs = 30000;          // an open connection between requests
    int maxConnections = 128;           // HTTP connections open at once, from everybody
    int maxConnectionsPerAddress = 32;  // from one address
    int maxWebSockets = 16;             // pages connected at once
    int maxMessageBytes = 1024;         // one WebSocket message from a page
    int badMessagesPerSecond = 50;      // beyond that, the WebSocket is closed
    std::int64_t maxUnsentBytes = 256 * 1024;  // a page that does not read is closed
    int closeAnswerTimeoutMs = 2000;    // a page closed by the server that does not answer is cut off
    int updateIntervalMs = 40;          // 25 state updates a second, changes only
};
