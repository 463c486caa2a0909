#include "remote/connectionguard.h"

#include "remote/addresskey.h"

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

} // namespace

ConnectionGuard::ConnectionGuard(QTcpSocket *socket, const ServerLimits &limits, TakeUpgrade takeUpgrade)
    : QObject(socket), socket(socket), limits(limits), takeUpgrade(std::move(takeUpgrade)),
      framing(limits.framing), timer(new QTimer(this))
{
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &ConnectionGuard::timedOut);
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::readyRead);
    timer->start(limits.idleTimeoutMs);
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

// Runs before Qt's server reads: peek() shows the bytes that it has not yet
// read, each of them once.
void ConnectionGuard::readyRead()
{
    const QByteArray fresh = socket->peek(socket->bytesAvailable());
    const int completedBefore = framing.completedRequests();
    const RequestFraming::Verdict verdict = framing.feed(fresh);
    if (verdict == RequestFraming::Verdict::Upgrade) {
        timer->stop();
        QObject::disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        takeUpgrade(socket, framing.upgradeHead());
        deleteLater();
        return;
    }
    if (verdict != RequestFraming::Verdict::Fine) {
        timer->stop();
        const Refusal refusal = refusalFor(verdict);
        refuse(socket, refusal.status, refusal.reason, refusal.text);
        return;
    }
    // A request's time runs from its first byte; a new one starts its own.
    if (framing.midRequest()) {
        if (!requestTimerRunning || framing.completedRequests() != completedBefore) {
            requestTimerRunning = true;
            timer->start(limits.requestTimeoutMs);
        }
    } else {
        requestTimerRunning = false;
        timer->start(limits.idleTimeoutMs);
    }
}

void ConnectionGuard::timedOut()
{
    if (requestTimerRunning) {
        refuse(socket, 408, "Request Timeout", "request not complete in time");
        return;
    }
    socket->disconnectFromHost();
}

GuardedTcpServer::GuardedTcpServer(const ServerLimits &limits, Admission admission,
                                   ConnectionGuard::TakeUpgrade takeUpgrade, QObject *parent)
    : QTcpServer(parent), limits(limits), admission(std::move(admission)), takeUpgrade(std::move(takeUpgrade))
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
    const QString address = addressKey(socket->peerAddress());
    if (!admission.admit(address)) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        ConnectionGuard::refuse(socket, 503, "Service Unavailable", "too many connections");
        return;
    }
    // It counts as an HTTP connection while its guard watches it: a WebSocket
    // it turns into counts among the pages instead.
    auto *guard = new ConnectionGuard(socket, limits, takeUpgrade);
    connect(guard, &QObject::destroyed, this, [leave = admission.leave, address] { leave(address); });
    addPendingConnection(socket);  // QTcpServer says newConnection once this returns
}
