#pragma once

#include "remote/requestframing.h"
#include "remote/serverlimits.h"

#include <QObject>
#include <QTcpServer>

#include <functional>

class QTcpSocket;
class QTimer;

// Watches one HTTP connection ahead of Qt's HTTP server (its readyRead comes
// first): each request's size and time, the WebSocket handshake, which it
// hands to its owner instead, and whether the connection is to close after
// an answer. A request past a limit gets its error answer and the connection
// is closed before Qt's server reads any of it.
class ConnectionGuard : public QObject
{
    Q_OBJECT

public:
    // takeUpgrade gets the socket with a complete WebSocket handshake's head:
    // it takes the socket over, or answers and closes it. The guard is done
    // with the socket then.
    using TakeUpgrade = std::function<void(QTcpSocket *socket, const RequestHead &head)>;
    // Whether a request comes from a paired device: its connection then gets
    // the longer times and is never closed to make room.
    using IsPaired = std::function<bool(const RequestHead &head)>;

    ConnectionGuard(QTcpSocket *socket, const ServerLimits &limits, TakeUpgrade takeUpgrade, IsPaired isPaired);

    // Answers with a bare status and closes: for the faults found here, and
    // for a handshake refused.
    static void refuse(QTcpSocket *socket, int status, const QByteArray &reason, const QByteArray &text);

    // The guard of a connection that Qt's server answers on, if any.
    static ConnectionGuard *of(QTcpSocket *socket);
    // What the answer to the request just read says of the connection:
    // "close", "keep-alive" (HTTP/1.0 asked for it), or nothing.
    QByteArray connectionField() const;

    // For ConnectionTable: a connection that no paired device's request came
    // on, not handed over and not closing; whether it is within a request;
    // when it last started or ended one (a count, not a time: only the order
    // matters); and closing it.
    bool mayBeClosedForRoom() const;
    bool midRequest() const { return framing.midRequest(); }
    quint64 quietSince() const { return since; }
    void closeForRoom();

private:
    void readyRead();
    void timedOut();
    void closeAfterAnswer();

    QTcpSocket *socket;
    const ServerLimits limits;
    TakeUpgrade takeUpgrade;
    IsPaired isPaired;
    RequestFraming framing;
    QTimer *timer;
    quint64 since;
    bool paired = false;
    bool handedOver = false;
    bool closing = false;
};

class ConnectionTable;

// The listening socket: every connection it accepts gets its guard before
// Qt's HTTP server sees it, and a place in the table; one that finds no room
// is refused at once.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT

public:
    GuardedTcpServer(const ServerLimits &limits, ConnectionTable &table, ConnectionGuard::TakeUpgrade takeUpgrade,
                     ConnectionGuard::IsPaired isPaired, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    const ServerLimits limits;
    ConnectionTable &table;
    ConnectionGuard::TakeUpgrade takeUpgrade;
    ConnectionGuard::IsPaired isPaired;
};
