#pragma once

#include "remote/connectiontable.h"
#include "remote/devicetokens.h"
#include "remote/keyhold.h"
#include "remote/pairing.h"
#include "remote/protocol.h"
#include "remote/remotemodule.h"
#include "remote/serverlimits.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWebSocketServer>

#include <memory>
#include <optional>

class GuardedTcpServer;
class PageServer;
class QTimer;
class QWebSocket;
struct RequestHead;

// The remote-control server: the page and its files over HTTP (Qt
// HttpServer), the live show over one WebSocket per page, pairing and the
// paired devices. Lives on the window's thread; every handler is short and
// never waits, and the engine thread only sees the shared-state writes.
class RemoteServer : public QObject, public remote::Server
{
    Q_OBJECT

public:
    RemoteServer(remote::Host &host, std::vector<remote::PairedDevice> devices, ServerLimits limits = {},
                 PairingRules::Clock clock = {}, PairingLimits pairingLimits = {});
    ~RemoteServer() override;

    std::string listen(const remote::ListenChoice &choice) override;
    void stop() override;
    bool listening() const override { return !tcpServers.isEmpty(); }
    std::vector<std::string> pageUrls() const override;

    std::string newCode() override;
    std::string code() override;
    std::int64_t codeValidForMs() override;

    std::vector<remote::PairedDevice> devices() const override { return tokens.devices(); }
    void forget(const std::string &id) override;

    remote::QrCode qrCode(const std::string &text) const override;

    // The ports listened on, in the order of the addresses (for the tests,
    // which listen on port 0).
    QList<quint16> ports() const;
    int openWebSockets() const { return int(clients.size()); }
    int openConnections() const { return connections.size(); }

    // How the HTTP side answers one request: what PageServer asks.
    struct Answer
    {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    Answer answer(const RequestHead &head, const QByteArray &body, const QHostAddress &peer);

private:
    struct Client
    {
        QWebSocket *socket;
        std::string deviceId;
        std::optional<ShowState> lastSent;
        std::int64_t badSecondStartMs = 0;
        int badInSecond = 0;
    };

    std::int64_t now() const;
    void takeUpgrade(QTcpSocket *socket, const RequestHead &head);
    void webSocketConnected();
    void pageMessage(Client *client, const QByteArray &text);
    void badMessage(Client *client, const QString &why);
    void closePage(QWebSocket *socket, const QString &reason);
    void clientGone(QWebSocket *socket);
    void sendUpdates();
    void closeEverything();
    // Tells the host the code valid now when it is not the one told last,
    // and times its expiry.
    void announceCode();
    void tellPages();

    std::optional<remote::PairedDevice> deviceOf(const RequestHead &head) const;
    bool hostAllowed(const QByteArray &host) const;
    Answer pair(const RequestHead &head, const QByteArray &body, const QHostAddress &peer);
    Answer pageFile(const QString &name, const RequestHead &head) const;

    remote::Host &host;
    const ServerLimits limits;
    PairingRules::Clock clock;
    QElapsedTimer monotonic;
    PairingRules rules;
    DeviceTokens tokens;
    KeyHold keyHold;

    std::unique_ptr<PageServer> http;
    QList<QPointer<GuardedTcpServer>> tcpServers;
    QWebSocketServer webSockets;
    ConnectionTable connections;
    QString announcedCode;
    int devicesTold = 0;
    // Handshakes on their way through QWebSocketServer: the device, by the
    // peer's address and port.
    QHash<QPair<QString, quint16>, std::string> handshakes;
    std::vector<std::unique_ptr<Client>> clients;
    QTimer *updateTimer;
    QTimer *codeTimer;
};
