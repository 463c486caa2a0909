#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <optional>

// The head of one HTTP request as it came: the request line and the header
// fields, names in lower case.
struct RequestHead
{
    QByteArray method;
    QByteArray target;   // as sent: path and query
    QByteArray version;  // "HTTP/1.1" or "HTTP/1.0"
    QList<QPair<QByteArray, QByteArray>> fields;

    // The first field of that (lower-case) name; none when absent.
    std::optional<QByteArray> field(QByteArrayView name) const;
    // The path of the target, without its query.
    QByteArray path() const;
    // A WebSocket handshake: Upgrade: websocket with Connection: upgrade.
    bool asksForWebSocket() const;
    // The connection is to close after this request's answer: HTTP/1.1
    // keeps it open unless asked not to, HTTP/1.0 only when asked to.
    bool asksToClose() const;
};

// What a connection may send before the server hears it out.
struct FramingLimits
{
    int maxHeadBytes = 8192;  // request line and fields, up to the blank line
    int maxFields = 64;
    int maxBodyBytes = 4096;  // a pairing request needs a few dozen
};

// Follows the bytes of one connection request by request, ahead of Qt's HTTP
// server, which reads any head and body whole into memory and leaves a
// malformed request's connection open without an answer. It sees each byte
// once, keeps at most one head, and says as soon as a limit is passed or the
// stream is no HTTP/1.x request any more.
class RequestFraming
{
public:
    enum class Verdict {
        Fine,            // nothing wrong so far
        Malformed,       // 400
        HeadTooLarge,    // 431
        BodyTooLarge,    // 413
        NotImplemented,  // 501: a body with Transfer-Encoding (chunked)
        Upgrade,         // a WebSocket handshake's head is complete: latestHead()
    };

    explicit RequestFraming(FramingLimits limits = {}) : limits(limits) {}

    // The bytes that came since the last call. Once a verdict other than Fine
    // is given, the connection is over for the framing: later calls repeat it.
    Verdict feed(QByteArrayView bytes);

    // Bytes of a request that has not yet come whole (its head or its body).
    bool midRequest() const { return state != State::BetweenRequests; }
    // Requests that came whole so far, and heads.
    int completedRequests() const { return completed; }
    int headsRead() const { return heads; }
    const RequestHead &latestHead() const { return lastHead; }
    // The number of the request after which the connection is to close (it
    // said "Connection: close", or is HTTP/1.0 and did not ask to be kept
    // alive); 0 while none did.
    int closeAfterRequest() const { return closeAfter; }

    // The head's text (up to and without the blank line) read as a request
    // head; none when it breaks HTTP/1.x's grammar.
    static std::optional<RequestHead> parseHead(QByteArrayView text, int maxFields);

private:
    enum class State { BetweenRequests, Head, Body };
    Verdict endOfHead();

    FramingLimits limits;
    State state = State::BetweenRequests;
    Verdict verdict = Verdict::Fine;
    QByteArray head;
    qint64 bodyLeft = 0;
    int completed = 0;
    int heads = 0;
    int closeAfter = 0;
    RequestHead lastHead;
};
