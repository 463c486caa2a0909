#pragma once

#include "remote/requestframing.h"
#include "remote/serverlimits.h"

#include <QObject>
#include <QTcpServer>

#include <functional>

class QTcpSocket;
class QTimer;

// Watches one HTTP connection ahead of Qt's HTTP server (its readyRead comes
// first): each request's size and time, and the WebSocket handshake, which it
// hands to its owner instead. A request past a limit gets its error answer
// and the connection is closed before Qt's server reads any of it.
class ConnectionGuard : public QObject
{
    Q_OBJECT

public:
    // takeUpgrade gets the socket with a complete WebSocket handshake's head:
    // it takes the socket over, or answers and closes it. The guard is done
    // with the socket then.
    using TakeUpgrade = std::function<void(QTcpSocket *socket, const RequestHead &head)>;

    ConnectionGuard(QTcpSocket *socket, const ServerLimits &limits, TakeUpgrade takeUpgrade);

    // Answers with a bare status and closes: for the faults found here, and
    // for a handshake refused.
    static void refuse(QTcpSocket *socket, int status, const QByteArray &reason, const QByteArray &text);

private:
    void readyRead();
    void timedOut();

    QTcpSocket *socket;
    const ServerLimits limits;
    TakeUpgrade takeUpgrade;
    RequestFraming framing;
    QTimer *timer;
    bool requestTimerRunning = false;
};

// The listening socket: every connection it accepts gets its guard before
// Qt's HTTP server sees it, and one past the limits is refused at once.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT

public:
    // admit: whether a connection from that address may open now (it counts
    // it when so); leave: the connection closed.
    struct Admission
    {
        std::function<bool(const QString &address)> admit;
        std::function<void(const QString &address)> leave;
    };

    GuardedTcpServer(const ServerLimits &limits, Admission admission, ConnectionGuard::TakeUpgrade takeUpgrade,
                     QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    const ServerLimits limits;
    Admission admission;
    ConnectionGuard::TakeUpgrade takeUpgrade;
};
