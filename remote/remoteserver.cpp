#include "remote/remoteserver.h"

#include "engine/frontpanel.h"
#include "engine/sharedstate.h"
#include "remote/addresskey.h"
#include "remote/connectionguard.h"
#include "remote/pagetexts.h"
#include "remote/requestframing.h"

#include <QDateTime>
#include <QFile>
#include <QHostInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <qrencode.h>

#include <cmath>
#include <set>

namespace {

const QByteArray cookieName = QByteArrayLiteral("lumora");
// A paired device stays paired for as long as browsers keep a cookie (400 days).
constexpr int cookieMaxAgeSeconds = 400 * 24 * 3600;
constexpr int longestToken = 64;

// The page's files, by the path they are served under, and whether a device
// must be paired to get them.
struct PageFile
{
    const char *path;
    const char *resource;
    const char *contentType;
    bool pairedOnly;
};

const PageFile pageFiles[] = {
    {"/style.css", ":/remote/style.css", "text/css; charset=utf-8", false},
    {"/pair.js", ":/remote/pair.js", "text/javascript; charset=utf-8", false},
    {"/control.js", ":/remote/control.js", "text/javascript; charset=utf-8", true},
};

QPair<QByteArray, QByteArray> header(const QByteArray &name, const QByteArray &value)
{
    return {name, value};
}

QByteArray jsonBody(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

RemoteServer::Answer textAnswer(int status, const QString &text)
{
    return {status, "application/json", jsonBody({{QStringLiteral("error"), text}}), {}};
}

// The token in the request's Cookie field, if any.
QByteArray presentedToken(const RequestHead &head)
{
    for (const auto &field : head.fields) {
        if (field.first != "cookie")
            continue;
        for (const QByteArray &pair : field.second.split(';')) {
            const QByteArray trimmed = pair.trimmed();
            if (trimmed.startsWith(cookieName + '='))
                return trimmed.mid(cookieName.size() + 1).left(longestToken + 1);
        }
    }
    return {};
}

// "Android, Chrome" and the like, from the browser's User-Agent: enough for
// the operator to tell the devices apart in the list.
QString deviceName(const RequestHead &head, const QString &address)
{
    const QString agent = QString::fromLatin1(head.field("user-agent").value_or(QByteArray()));
    QString system;
    for (const char *name : {"Android", "iPhone", "iPad", "Windows", "Mac OS", "CrOS", "Linux"}) {
        if (agent.contains(QLatin1String(name))) {
            system = QLatin1String(name);
            break;
        }
    }
    QString browser;
    for (const char *name : {"Firefox", "Edg", "OPR", "HeadlessChrome", "Chrome", "Safari"}) {
        if (agent.contains(QLatin1String(name))) {
            browser = QLatin1String(name);
            break;
        }
    }
    QStringList parts;
    for (const QString &part : {system, browser, address}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(", "));
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

} // namespace

// Qt's HTTP server, answering every request through RemoteServer::answer.
class PageServer : public QAbstractHttpServer
{
public:
    explicit PageServer(RemoteServer &server) : server(server) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        RequestHead head;
        head.method = methodName(request.method());
        head.target = request.url().path(QUrl::FullyEncoded).toUtf8();
        for (const auto &field : request.headers())
            head.fields.append({field.first.toLower(), field.second});
        const RemoteServer::Answer answer = server.answer(head, request.body(), request.remoteAddress());
        QHttpServerResponse response(answer.contentType, answer.body,
                                     static_cast<QHttpServerResponse::StatusCode>(answer.status));
        for (const auto &field : answer.headers)
            response.addHeader(field.first, field.second);
        if (const ConnectionGuard *guard = ConnectionGuard::of(socket)) {
            if (const QByteArray connection = guard->connectionField(); !connection.isEmpty())
                response.addHeader("Connection", connection);
        }
        response.write(makeResponder(request, socket));
        return true;
    }

    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }

private:
    RemoteServer &server;
};

RemoteServer::RemoteServer(remote::Host &host, std::vector<remote::PairedDevice> devices, ServerLimits limits,
                           PairingRules::Clock givenClock, PairingLimits pairingLimits)
    : host(host), limits(limits), clock(std::move(givenClock)),
      rules([this] { return now(); }, &PairingRules::randomCode, pairingLimits), tokens(std::move(devices)),
      keyHold(host.sharedState(), [this] { return now(); }),
      webSockets(QStringLiteral("Lumora"), QWebSocketServer::NonSecureMode),
      connections(limits.maxConnections, limits.maxConnectionsPerAddress), updateTimer(new QTimer(this)),
      codeTimer(new QTimer(this))
{
    monotonic.start();
    connect(&webSockets, &QWebSocketServer::newConnection, this, &RemoteServer::webSocketConnected);
    updateTimer->setInterval(limits.updateIntervalMs);
    connect(updateTimer, &QTimer::timeout, this, &RemoteServer::sendUpdates);
    codeTimer->setSingleShot(true);
    connect(codeTimer, &QTimer::timeout, this, &RemoteServer::announceCode);
}

// The host may be going too: it hears nothing more.
RemoteServer::~RemoteServer()
{
    closeEverything();
}

std::int64_t RemoteServer::now() const
{
    return clock ? clock() : monotonic.elapsed();
}

std::string RemoteServer::listen(const remote::ListenChoice &choice)
{
    stop();
    http = std::make_unique<PageServer>(*this);
    QStringList addresses;
    for (const std::string &address : choice.addresses)
        addresses.append(QString::fromStdString(address));
    if (addresses.isEmpty())
        addresses.append(QStringLiteral("127.0.0.1"));

    for (const QString &address : addresses) {
        const QHostAddress hostAddress(address);
        auto *tcp = new GuardedTcpServer(
            limits, connections, [this](QTcpSocket *socket, const RequestHead &head) { takeUpgrade(socket, head); },
            [this](const RequestHead &head) { return deviceOf(head).has_value(); });
        if (hostAddress.isNull() || !tcp->listen(hostAddress, quint16(choice.port))) {
            const std::string problem = QStringLiteral("cannot listen on %1 port %2: %3")
                                            .arg(address)
                                            .arg(choice.port)
                                            .arg(hostAddress.isNull() ? QStringLiteral("not an IP address")
                                                                      : tcp->errorString())
                                            .toStdString();
            delete tcp;
            stop();
            return problem;
        }
        http->bind(tcp);
        tcpServers.append(tcp);
    }
    announceCode();
    return {};
}

void RemoteServer::stop()
{
    closeEverything();
    tellPages();
}

void RemoteServer::closeEverything()
{
    updateTimer->stop();
    codeTimer->stop();
    for (const auto &client : clients) {
        keyHold.release(client.get());
        client->socket->disconnect(this);
        client->socket->abort();
        client->socket->deleteLater();
    }
    clients.clear();
    handshakes.clear();
    tcpServers.clear();
    http.reset();  // its listening sockets and their connections with it
    connections.clear();
}

QList<quint16> RemoteServer::ports() const
{
    QList<quint16> list;
    for (const auto &tcp : tcpServers)
        list.append(tcp ? tcp->serverPort() : 0);
    return list;
}

std::vector<std::string> RemoteServer::pageUrls() const
{
    std::vector<std::string> urls;
    for (const auto &tcp : tcpServers) {
        if (!tcp)
            continue;
        QList<QHostAddress> shown{tcp->serverAddress()};
        // Listening on every address: the page is on each of the machine's own.
        if (tcp->serverAddress() == QHostAddress::AnyIPv4 || tcp->serverAddress() == QHostAddress::Any) {
            shown.clear();
            for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
                if (address.protocol() == QAbstractSocket::IPv4Protocol)
                    shown.append(address);
            }
        }
        for (const QHostAddress &address : shown) {
            const QString hostText = address.protocol() == QAbstractSocket::IPv6Protocol
                ? QStringLiteral("[%1]").arg(address.toString())
                : address.toString();
            urls.push_back(QStringLiteral("http://%1:%2/").arg(hostText).arg(tcp->serverPort()).toStdString());
        }
    }
    return urls;
}

std::string RemoteServer::newCode()
{
    rules.newCode();
    announceCode();
    return announcedCode.toStdString();
}

std::string RemoteServer::code()
{
    announceCode();
    return announcedCode.toStdString();
}

std::int64_t RemoteServer::codeValidForMs()
{
    announceCode();
    return std::max<std::int64_t>(0, rules.codeExpiresAtMs() - now());
}

// A code that can pair is one the window (and a --remote run's standard
// output) shows: a new one, whatever made it, is told before anyone can use
// it. One that expires is replaced on time.
void RemoteServer::announceCode()
{
    const QString valid = rules.currentCode();
    if (valid != announcedCode) {
        announcedCode = valid;
        host.codeChanged(valid.toStdString());
    }
    if (listening())
        codeTimer->start(int(std::max<std::int64_t>(1, rules.codeExpiresAtMs() - now())));
}

void RemoteServer::tellPages()
{
    std::set<std::string> devices;
    for (const auto &client : clients)
        devices.insert(client->deviceId);
    if (int(devices.size()) == devicesTold)
        return;
    devicesTold = int(devices.size());
    host.pagesChanged(devicesTold);
}

void RemoteServer::forget(const std::string &id)
{
    if (!tokens.forget(id))
        return;
    for (const auto &client : clients) {
        if (client->deviceId == id)
            closePage(client->socket, QStringLiteral("device forgotten"));
    }
    host.devicesChanged(tokens.devices());
}

remote::QrCode RemoteServer::qrCode(const std::string &text) const
{
    remote::QrCode code;
    QRcode *made = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!made)
        return code;
    code.width = made->width;
    code.modules.resize(std::size_t(made->width) * std::size_t(made->width));
    for (std::size_t i = 0; i < code.modules.size(); ++i)
        code.modules[i] = made->data[i] & 1;
    QRcode_free(made);
    return code;
}

std::optional<remote::PairedDevice> RemoteServer::deviceOf(const RequestHead &head) const
{
    const QByteArray token = presentedToken(head);
    if (token.isEmpty() || token.size() > longestToken)
        return std::nullopt;
    return tokens.find(token);
}

// Only names that this machine answers to: an IP address, localhost or its
// own host name. A page of another site whose name an attacker points at
// this machine (DNS rebinding) is turned away.
bool RemoteServer::hostAllowed(const QByteArray &hostField) const
{
    QString hostName = QString::fromLatin1(hostField).toLower();
    static const QRegularExpression withPort(QStringLiteral("^(\\[[0-9a-f:.]+\\]|[^:\\[\\]]+)(:[0-9]{1,5})?$"));
    const QRegularExpressionMatch match = withPort.match(hostName);
    if (!match.hasMatch())
        return false;
    hostName = match.captured(1);
    if (hostName.startsWith(QLatin1Char('[')))
        hostName = hostName.mid(1, hostName.size() - 2);
    if (!QHostAddress(hostName).isNull())
        return true;
    const QString own = QHostInfo::localHostName().toLower();
    return hostName == QLatin1String("localhost") || hostName == own || hostName == own + QLatin1String(".local");
}

RemoteServer::Answer RemoteServer::answer(const RequestHead &head, const QByteArray &body, const QHostAddress &peer)
{
    const QByteArray hostField = head.field("host").value_or(QByteArray());
    if (!hostAllowed(hostField))
        return textAnswer(421, QStringLiteral("unknown host name"));
    const bool paired = deviceOf(head).has_value();
    const QByteArray path = head.path();

    Answer answered;
    if (path == "/pair") {
        answered = head.method == "POST" ? pair(head, body, peer) : textAnswer(405, QStringLiteral("POST only"));
    } else if (head.method != "GET") {
        answered = textAnswer(405, QStringLiteral("GET only"));
    } else if (path == "/") {
        answered = pageFile(paired ? QStringLiteral(":/remote/control.html") : QStringLiteral(":/remote/pair.html"), head);
        answered.contentType = "text/html; charset=utf-8";
    } else if (path == "/session") {
        answered = paired ? Answer{204, "text/plain", {}, {}} : textAnswer(401, QStringLiteral("not paired"));
    } else {
        answered = paired ? textAnswer(404, QStringLiteral("no such page")) : textAnswer(401, QStringLiteral("not paired"));
        for (const PageFile &file : pageFiles) {
            if (path != file.path)
                continue;
            if (file.pairedOnly && !paired) {
                answered = textAnswer(401, QStringLiteral("not paired"));
            } else {
                answered = pageFile(QLatin1String(file.resource), head);
                answered.contentType = file.contentType;
            }
        }
    }

    // The page runs only its own files and talks only to this server.
    answered.headers.append(header("Cache-Control", "no-store"));
    answered.headers.append(header("X-Content-Type-Options", "nosniff"));
    answered.headers.append(header("X-Frame-Options", "DENY"));
    answered.headers.append(header("Referrer-Policy", "no-referrer"));
    answered.headers.append(header("Content-Security-Policy",
                             "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self' ws://"
                                 + hostField + "; form-action 'self'; frame-ancestors 'none'; base-uri 'none'"));
    return answered;
}

RemoteServer::Answer RemoteServer::pageFile(const QString &name, const RequestHead &) const
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return textAnswer(500, QStringLiteral("page file missing"));
    return {200, {}, PageTexts::render(file.readAll(), PageTexts::kindOf(name), host.english() ? QStringLiteral("en") : QStringLiteral("ru")), {}};
}

RemoteServer::Answer RemoteServer::pair(const RequestHead &head, const QByteArray &body, const QHostAddress &peer)
{
    // Another site's page may not post codes on a visitor's behalf.
    if (const std::optional<QByteArray> origin = head.field("origin")) {
        if (origin->toLower() != "http://" + head.field("host").value_or(QByteArray()).toLower())
            return textAnswer(403, QStringLiteral("wrong origin"));
    }
    const QString address = addressKey(peer);
    const QString tried = QUrlQuery(QString::fromUtf8(body)).queryItemValue(QStringLiteral("code"));
    const PairingRules::Answer result = rules.tryCode(address, tried);
    announceCode();  // used up, or too many wrong tries at it
    const int waitSeconds = int(rules.limits().waitMs / 1000);
    if (result.addressWaitStarted)
        host.addressBlocked(limitKey(address).toStdString(), waitSeconds);
    if (result.allWaitStarted)
        host.pairingPaused(waitSeconds);
    switch (result.outcome) {
    case PairingRules::Outcome::Blocked:
    case PairingRules::Outcome::Paused: {
        const int seconds = int(std::ceil(double(result.waitMs) / 1000.0));
        Answer refused = textAnswer(429, result.outcome == PairingRules::Outcome::Blocked
                                             ? QStringLiteral("too many wrong codes: wait %1 s").arg(seconds)
                                             : QStringLiteral("too many wrong codes from everybody: wait %1 s").arg(seconds));
        refused.headers.append(header("Retry-After", QByteArray::number(seconds)));
        return refused;
    }
    case PairingRules::Outcome::Wrong:
        return textAnswer(403, QStringLiteral("wrong or expired code"));
    case PairingRules::Outcome::Paired:
        break;
    }
    const DeviceTokens::Issued issued =
        tokens.pair(deviceName(head, address), QDateTime::currentDateTime().toString(Qt::ISODate));
    host.devicesChanged(tokens.devices());
    Answer paired{200, "application/json", jsonBody({{QStringLiteral("paired"), true}}), {}};
    paired.headers.append(header("Set-Cookie", cookieName + '=' + issued.token + "; Path=/; Max-Age="
                                             + QByteArray::number(cookieMaxAgeSeconds) + "; HttpOnly; SameSite=Strict"));
    return paired;
}

// The handshake's head came whole: the page's own origin, a paired device
// and room for one more page, or the answer and the connection closed.
void RemoteServer::takeUpgrade(QTcpSocket *socket, const RequestHead &head)
{
    const QByteArray hostField = head.field("host").value_or(QByteArray());
    const std::optional<QByteArray> origin = head.field("origin");
    if (head.method != "GET" || head.path() != "/ws") {
        ConnectionGuard::refuse(socket, 404, "Not Found", "no WebSocket here");
        return;
    }
    if (!hostAllowed(hostField) || !origin || origin->toLower() != "http://" + hostField.toLower()) {
        ConnectionGuard::refuse(socket, 403, "Forbidden", "the page's origin must be this server");
        return;
    }
    const std::optional<remote::PairedDevice> device = deviceOf(head);
    if (!device) {
        ConnectionGuard::refuse(socket, 401, "Unauthorized", "not paired");
        return;
    }
    if (int(clients.size() + handshakes.size()) >= limits.maxWebSockets) {
        ConnectionGuard::refuse(socket, 503, "Service Unavailable", "too many pages connected");
        return;
    }
    // As Qt's own server hands a handshake over: its reading stops, what it
    // read of the head is put back, and the WebSocket server reads it anew.
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    QObject::disconnect(socket, &QTcpSocket::disconnected, socket, nullptr);
    if (socket->isTransactionStarted())
        socket->rollbackTransaction();
    handshakes.insert({addressKey(socket->peerAddress()), socket->peerPort()}, device->id);
    connect(socket, &QObject::destroyed, this, [this, key = qMakePair(addressKey(socket->peerAddress()), socket->peerPort())] {
        handshakes.remove(key);
    });
    webSockets.handleConnection(socket);
    emit socket->readyRead();
}

void RemoteServer::webSocketConnected()
{
    while (QWebSocket *socket = webSockets.nextPendingConnection()) {
        const auto key = qMakePair(addressKey(socket->peerAddress()), socket->peerPort());
        const auto found = handshakes.constFind(key);
        if (found == handshakes.cend()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto client = std::make_unique<Client>();
        client->socket = socket;
        client->deviceId = *found;
        handshakes.erase(found);
        socket->setParent(this);
        socket->setMaxAllowedIncomingFrameSize(quint64(limits.maxMessageBytes));
        socket->setMaxAllowedIncomingMessageSize(quint64(limits.maxMessageBytes));
        Client *raw = client.get();
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, raw](const QString &text) { pageMessage(raw, text.toUtf8()); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, raw](const QByteArray &) { badMessage(raw, QStringLiteral("binary messages are not understood")); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { clientGone(socket); });
        clients.push_back(std::move(client));
        if (!updateTimer->isActive())
            updateTimer->start();
        sendUpdates();
    }
    tellPages();
}

void RemoteServer::pageMessage(Client *client, const QByteArray &text)
{
    // A device forgotten meanwhile sends nothing more that counts.
    if (!std::any_of(tokens.devices().begin(), tokens.devices().end(),
                     [client](const remote::PairedDevice &device) { return device.id == client->deviceId; }))
        return;
    const std::variant<PageCommand, QString> read =
        readPageMessage(text, host.sharedState().effectCount.load());
    if (const QString *why = std::get_if<QString>(&read)) {
        badMessage(client, *why);
        return;
    }
    const PageCommand &command = std::get<PageCommand>(read);
    if (const KeyCommand *key = std::get_if<KeyCommand>(&command)) {
        if (key->down)
            keyHold.press(client, key->keyStatus);
        else
            keyHold.release(client);
        return;
    }
    applySetting(std::get<SetCommand>(command), host.sharedState(), host);
}

void RemoteServer::badMessage(Client *client, const QString &why)
{
    const std::int64_t at = now();
    if (at - client->badSecondStartMs >= 1000) {
        client->badSecondStartMs = at;
        client->badInSecond = 0;
    }
    if (++client->badInSecond > limits.badMessagesPerSecond) {
        closePage(client->socket, QStringLiteral("too many bad messages"));
        return;
    }
    client->socket->sendTextMessage(QString::fromUtf8(
        jsonBody({{QStringLiteral("t"), QStringLiteral("error")}, {QStringLiteral("error"), why}})));
}

// A page that never answers the closing handshake would keep its place among
// the pages for good: it is cut off shortly after.
void RemoteServer::closePage(QWebSocket *socket, const QString &reason)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
    QTimer::singleShot(limits.closeAnswerTimeoutMs, socket, &QWebSocket::abort);
}

void RemoteServer::clientGone(QWebSocket *socket)
{
    const auto it = std::find_if(clients.begin(), clients.end(),
                                 [socket](const std::unique_ptr<Client> &client) { return client->socket == socket; });
    if (it == clients.end())
        return;
    keyHold.release(it->get());
    clients.erase(it);
    socket->deleteLater();
    if (clients.empty())
        updateTimer->stop();
    tellPages();
}

void RemoteServer::sendUpdates()
{
    keyHold.expire();
    if (clients.empty())
        return;
    const ShowState state = readShowState(host.sharedState(), host);
    QList<QWebSocket *> notReading;
    for (const auto &client : clients) {
        // A page that does not read its updates is not buffered for without end.
        if (client->socket->bytesToWrite() > limits.maxUnsentBytes) {
            notReading.append(client->socket);
            continue;
        }
        QJsonObject changes = stateChanges(client->lastSent, state);
        if (changes.isEmpty())
            continue;
        changes.insert(QStringLiteral("t"), QStringLiteral("state"));
        client->socket->sendTextMessage(QString::fromUtf8(jsonBody(changes)));
        client->lastSent = state;
    }
    // Closed after the loop: a closed socket leaves the list at once.
    for (QWebSocket *socket : notReading)
        socket->abort();
}
