#include "remote/connectionguard.h"

#include "remote/addresskey.h"
#include "remote/connectiontable.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace {

struct Refusal
{
    int status;
    const char *reason;
    const char *text;
};

Refusal refusalFor(RequestFraming::Verdict verdict)
{
    switch (verdict) {
    case RequestFraming::Verdict::HeadTooLarge:
        return {431, "Request Header Fields Too Large", "request head too large"};
    case RequestFraming::Verdict::BodyTooLarge:
        return {413, "Content Too Large", "request body too large"};
    case RequestFraming::Verdict::NotImplemented:
        return {501, "Not Implemented", "Transfer-Encoding is not accepted: send Content-Length"};
    case RequestFraming::Verdict::Malformed:
    default:
        return {400, "Bad Request", "malformed request"};
    }
}

// The order in which connections started or ended their last request.
quint64 nextQuietMark()
{
    static quint64 mark = 0;
    return ++mark;
}

} // namespace

ConnectionGuard::ConnectionGuard(QTcpSocket *socket, const ServerLimits &limits, TakeUpgrade takeUpgrade,
                                 IsPaired isPaired)
    : QObject(socket), socket(socket), limits(limits), takeUpgrade(std::move(takeUpgrade)),
      isPaired(std::move(isPaired)), framing(limits.framing), timer(new QTimer(this)), since(nextQuietMark())
{
    setObjectName(QStringLiteral("connectionGuard"));
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &ConnectionGuard::timedOut);
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::readyRead);
    // Until a whole request came, nothing tells a phone from a connection
    // opened only to hold a place.
    timer->start(limits.unpairedRequestTimeoutMs);
}

ConnectionGuard *ConnectionGuard::of(QTcpSocket *socket)
{
    return socket->findChild<ConnectionGuard *>(QStringLiteral("connectionGuard"), Qt::FindDirectChildrenOnly);
}

void ConnectionGuard::refuse(QTcpSocket *socket, int status, const QByteArray &reason, const QByteArray &text)
{
    // Qt's server reads no more of this connection.
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    const QByteArray body = text + '\n';
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
                  + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n"
                  + body);
    socket->disconnectFromHost();
}

QByteArray ConnectionGuard::connectionField() const
{
    if (framing.closeAfterRequest() != 0)
        return "close";
    if (framing.latestHead().version == "HTTP/1.0")
        return "keep-alive";
    return {};
}

bool ConnectionGuard::mayBeClosedForRoom() const
{
    return !paired && !handedOver && !closing;
}

void ConnectionGuard::closeForRoom()
{
    closing = true;
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    timer->start(limits.idleTimeoutMs);
    socket->disconnectFromHost();
}

// Runs before Qt's server reads: peek() shows the bytes that it has not yet
// read, each of them once.
void ConnectionGuard::readyRead()
{
    const QByteArray fresh = socket->peek(socket->bytesAvailable());
    const int completedBefore = framing.completedRequests();
    const int headsBefore = framing.headsRead();
    const bool wasMidRequest = framing.midRequest();
    const RequestFraming::Verdict verdict = framing.feed(fresh);
    if (verdict == RequestFraming::Verdict::Upgrade) {
        timer->stop();
        handedOver = true;
        QObject::disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        takeUpgrade(socket, framing.latestHead());
        deleteLater();
        return;
    }
    if (verdict != RequestFraming::Verdict::Fine) {
        timer->stop();
        closing = true;
        const Refusal refusal = refusalFor(verdict);
        refuse(socket, refusal.status, refusal.reason, refusal.text);
        return;
    }
    if (framing.headsRead() != headsBefore && !paired)
        paired = isPaired(framing.latestHead());
    if (framing.closeAfterRequest() != 0 && framing.completedRequests() >= framing.closeAfterRequest()) {
        closeAfterAnswer();
        return;
    }
    const bool requestEnded = framing.completedRequests() != completedBefore;
    if (framing.midRequest()) {
        // A later request's time runs from its first byte; the first one's
        // from the opening.
        if (framing.completedRequests() > 0 && (!wasMidRequest || requestEnded)) {
            since = nextQuietMark();
            timer->start(paired ? limits.requestTimeoutMs : limits.unpairedRequestTimeoutMs);
        }
    } else if (requestEnded) {
        since = nextQuietMark();
        timer->start(limits.idleTimeoutMs);
    }
}

// Qt's server answers the request in this same readyRead, after this guard:
// the connection closes once that answer is written.
void ConnectionGuard::closeAfterAnswer()
{
    closing = true;
    QObject::disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    timer->start(limits.idleTimeoutMs);
    QTimer::singleShot(0, socket, [socket = socket] { socket->disconnectFromHost(); });
}

void ConnectionGuard::timedOut()
{
    if (closing) {
        socket->abort();
        return;
    }
    if (framing.midRequest()) {
        closing = true;
        refuse(socket, 408, "Request Timeout", "request not complete in time");
        return;
    }
    socket->disconnectFromHost();
}

GuardedTcpServer::GuardedTcpServer(const ServerLimits &limits, ConnectionTable &table,
                                   ConnectionGuard::TakeUpgrade takeUpgrade, ConnectionGuard::IsPaired isPaired,
                                   QObject *parent)
    : QTcpServer(parent), limits(limits), table(table), takeUpgrade(std::move(takeUpgrade)),
      isPaired(std::move(isPaired))
{
    // A burst of connections waits in the system's queue until it is heard
    // (and refused, past the limits) rather than being dropped there.
    setListenBacklogSize(limits.maxConnections);
}

void GuardedTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QString key = limitKey(addressKey(socket->peerAddress()));
    if (!table.makeRoom(key)) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        ConnectionGuard::refuse(socket, 503, "Service Unavailable", "too many connections");
        return;
    }
    // It counts as an HTTP connection while its guard watches it: a WebSocket
    // it turns into counts among the pages instead.
    auto *guard = new ConnectionGuard(socket, limits, takeUpgrade, isPaired);
    table.add(guard, key);
    connect(guard, &QObject::destroyed, this, [this, guard] { table.remove(guard); });
    addPendingConnection(socket);  // QTcpServer says newConnection once this returns
}
