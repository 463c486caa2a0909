// The remote-control server against clients of the test's own on 127.0.0.1
// (and other loopback addresses, to be several clients): what it serves with
// and without pairing, that every code that can pair is told, that bad input
// of every kind gets a clear error or a closed connection while nothing else
// changes, and that connections held open lock nobody out.

#include "fakehost.h"

#include "engine/frontpanel.h"
#include "remote/remoteserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include <memory>

namespace {

constexpr int answerTimeoutMs = 5000;

// Every variable of the shared state, to see that nothing changed.
QList<int> snapshot(const SharedState &shared)
{
    QList<int> values;
    for (const SharedInt *variable :
         {&shared.effectCount, &shared.outputByte, &shared.delayTicks, &shared.maxRandomDelay, &shared.direction,
          &shared.outMask, &shared.strobeDelayMs, &shared.running, &shared.clockGenerator, &shared.effectIndex,
          &shared.randomDelay, &shared.minRandomDelay, &shared.randomEffect, &shared.randomEffectCounter,
          &shared.stroboscope, &shared.synchro, &shared.syncPulse, &shared.stepFlash, &shared.syncFlash,
          &shared.stepCounter, &shared.heldKey})
        values.append(variable->load());
    return values;
}

// A page's WebSocket and the JSON messages it received.
struct Page
{
    QWebSocket socket;
    QList<QJsonObject> messages;

    explicit Page(const QString &origin) : socket(origin)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
    }
    QAbstractSocket::SocketState state() const { return socket.state(); }
    bool has(const char *type) const
    {
        for (const QJsonObject &message : messages) {
            if (message.value(QLatin1String("t")).toString() == QLatin1String(type))
                return true;
        }
        return false;
    }
};

// One server on 127.0.0.1 and a free port, with the test's host.
struct ServerRun
{
    FakeHost host;
    std::unique_ptr<RemoteServer> server;
    quint16 port = 0;

    explicit ServerRun(ServerLimits limits = shortLimits())
    {
        host.shared.effectCount.store(3);
        server = std::make_unique<RemoteServer>(host, std::vector<remote::PairedDevice>{}, limits);
        const std::string problem = server->listen({{"127.0.0.1"}, 0});
        if (problem.empty())
            port = server->ports().value(0);
        else
            qWarning("%s", problem.c_str());
    }

    static ServerLimits shortLimits()
    {
        ServerLimits limits;
        limits.requestTimeoutMs = 400;
        limits.idleTimeoutMs = 5000;
        return limits;
    }

    QByteArray host127() const { return "127.0.0.1:" + QByteArray::number(port); }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    // A connection of the test's own from a loopback address (the server
    // tells clients apart by their address), connected or not.
    std::unique_ptr<QTcpSocket> connectFrom(const QString &address = QStringLiteral("127.0.0.1")) const
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(QHostAddress(address));
        socket->connectToHost(QHostAddress::LocalHost, port);
        socket->waitForConnected(answerTimeoutMs);
        return socket;
    }

    // Sends bytes on a connection of its own and answers what came back when
    // the server closed it or a whole answer came; "no answer" when it closed
    // without one, "still open" when neither happened in time.
    QByteArray exchange(const QByteArray &bytes, int timeoutMs = answerTimeoutMs,
                        const QString &from = QStringLiteral("127.0.0.1"))
    {
        const std::unique_ptr<QTcpSocket> connection = connectFrom(from);
        QTcpSocket &socket = *connection;
        if (socket.state() != QAbstractSocket::ConnectedState)
            return "not connected";
        socket.write(bytes);
        QByteArray answer;
        const bool ended = QTest::qWaitFor([&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState || wholeAnswer(answer);
        }, timeoutMs);
        answer += socket.readAll();
        if (!ended)
            return "still open";
        return answer.isEmpty() ? QByteArray("no answer") : answer;
    }

    static bool wholeAnswer(const QByteArray &answer)
    {
        const qsizetype end = answer.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const qsizetype lengthAt = answer.toLower().indexOf("content-length:");
        if (lengthAt < 0 || lengthAt > end)
            return true;
        const qsizetype lineEnd = answer.indexOf("\r\n", lengthAt);
        const int length = answer.mid(lengthAt + 15, lineEnd - lengthAt - 15).trimmed().toInt();
        return answer.size() >= end + 4 + length;
    }

    QByteArray get(const QByteArray &path, const QByteArray &extraFields = {})
    {
        return exchange("GET " + path + " HTTP/1.1\r\nHost: " + host127() + "\r\n" + extraFields + "\r\n");
    }

    QByteArray post(const QByteArray &path, const QByteArray &body, const QByteArray &extraFields = {},
                    const QString &from = QStringLiteral("127.0.0.1"))
    {
        return exchange("POST " + path + " HTTP/1.1\r\nHost: " + host127() + "\r\nContent-Type: "
                        "application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(body.size())
                        + "\r\n" + extraFields + "\r\n" + body, answerTimeoutMs, from);
    }

    // A GET on a connection of the test's own, as the device of token if
    // one is given; the answer.
    QByteArray getOn(QTcpSocket &socket, const QByteArray &path, const QByteArray &token = {}) const
    {
        socket.write("GET " + path + " HTTP/1.1\r\nHost: " + host127() + "\r\n"
                     + (token.isEmpty() ? QByteArray() : "Cookie: lumora=" + token + "\r\n") + "\r\n");
        return readAnswer(socket);
    }

    // Reads one whole answer on socket; empty when none came in time.
    static QByteArray readAnswer(QTcpSocket &socket)
    {
        QByteArray answer;
        const bool ended = QTest::qWaitFor([&] {
            answer += socket.readAll();
            return wholeAnswer(answer) || socket.state() == QAbstractSocket::UnconnectedState;
        }, answerTimeoutMs);
        return ended && wholeAnswer(answer) ? answer : QByteArray();
    }

    // Pairs with the code valid now; the cookie's token.
    QByteArray pair()
    {
        const QByteArray answer = post("/pair", "code=" + QByteArray::fromStdString(server->code()));
        const qsizetype at = answer.indexOf("lumora=");
        if (at < 0)
            return {};
        return answer.mid(at + 7, answer.indexOf(';', at) - at - 7);
    }

    // A page's WebSocket, connected or closed by the server, with what it
    // received from the first message on.
    std::unique_ptr<Page> openPage(const QByteArray &token, const QString &pageOrigin = QString())
    {
        auto page = std::make_unique<Page>(pageOrigin.isNull() ? origin() : pageOrigin);
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
        if (!token.isEmpty())
            request.setRawHeader("Cookie", "lumora=" + token);
        page->socket.open(request);
        // Whether it settled or not, the caller looks at the page's state.
        [[maybe_unused]] const bool settled = QTest::qWaitFor([&] {
            return page->state() == QAbstractSocket::ConnectedState || page->state() == QAbstractSocket::UnconnectedState;
        }, answerTimeoutMs);
        return page;
    }
};

int statusOf(const QByteArray &answer)
{
    if (!answer.startsWith("HTTP/1.1 "))
        return 0;
    return answer.mid(9, 3).toInt();
}

// The answer's Connection field; empty when it has none.
QByteArray connectionFieldOf(const QByteArray &answer)
{
    for (const QByteArray &line : answer.left(answer.indexOf("\r\n\r\n")).split('\n')) {
        if (line.toLower().startsWith("connection:"))
            return line.mid(11).trimmed();
    }
    return {};
}

} // namespace

class TestRemoteServer : public QObject
{
    Q_OBJECT

private slots:
    void unpairedGetsOnlyThePairingPage_data();
    void unpairedGetsOnlyThePairingPage();
    void pairedDeviceGetsThePage();
    void pairingIsRateLimited();
    void wrongCodesFromEverybodyPauseThePairing();
    void everyCodeThatPairsIsTold_data();
    void everyCodeThatPairsIsTold();
    void webSocketNeedsPairingAndOrigin_data();
    void webSocketNeedsPairingAndOrigin();
    void badRequests_data();
    void badRequests();
    void slowClientIsClosed_data();
    void slowClientIsClosed();
    void connectionCloseIsHonoured_data();
    void connectionCloseIsHonoured();
    void fullTableMakesRoom_data();
    void fullTableMakesRoom();
    void manyConnectionsFromOneAddress();
    void pagesComeAndGo();
    void devicesWithAPageOpenAreTold();
    void badPageMessages_data();
    void badPageMessages();
    void floodOfBadMessagesClosesThePage();
    void pageChangesTheShow();
    void keyIsLetGoWhenThePageGoes();
    void updatesCarryChangesOnly();
    void forgottenDeviceIsClosedOut();
};

void TestRemoteServer::unpairedGetsOnlyThePairingPage_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("bodyHas");

    QTest::newRow("the pairing page") << QByteArray("GET") << QByteArray("/") << 200 << QByteArray("id=\"pairForm\"");
    QTest::newRow("its script") << QByteArray("GET") << QByteArray("/pair.js") << 200 << QByteArray("/pair");
    QTest::newRow("its style") << QByteArray("GET") << QByteArray("/style.css") << 200 << QByteArray(".lamp");
    QTest::newRow("the control script") << QByteArray("GET") << QByteArray("/control.js") << 401 << QByteArray("not paired");
    QTest::newRow("the session") << QByteArray("GET") << QByteArray("/session") << 401 << QByteArray("not paired");
    QTest::newRow("anything else") << QByteArray("GET") << QByteArray("/etc/passwd") << 401 << QByteArray("not paired");
    QTest::newRow("a path outside") << QByteArray("GET") << QByteArray("/../../etc/passwd") << 401 << QByteArray();
    QTest::newRow("PUT") << QByteArray("PUT") << QByteArray("/") << 405 << QByteArray();
    QTest::newRow("GET of the pairing") << QByteArray("GET") << QByteArray("/pair") << 405 << QByteArray();
}

void TestRemoteServer::unpairedGetsOnlyThePairingPage()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QByteArray, bodyHas);

    ServerRun run;
    QVERIFY(run.port != 0);
    const QByteArray answer = run.exchange(method + ' ' + path + " HTTP/1.1\r\nHost: " + run.host127() + "\r\n\r\n");
    QCOMPARE(statusOf(answer), status);
    QVERIFY2(answer.contains(bodyHas), answer.constData());
    QVERIFY(!answer.contains("id=\"lamps\""));
}

void TestRemoteServer::pairedDeviceGetsThePage()
{
    ServerRun run;
    const QString firstCode = QString::fromStdString(run.server->code());
    const QByteArray token = run.pair();
    QVERIFY(!token.isEmpty());
    // The code is used up, a new one is told, and only the token's hash is stored.
    QCOMPARE(run.host.stored.size(), std::size_t(1));
    QVERIFY(!QByteArray::fromStdString(run.host.stored[0].tokenHash).contains(token));
    QCOMPARE(run.host.codes.size(), 2);
    QCOMPARE(run.host.codes[0], firstCode);
    QVERIFY(run.host.codes[1] != firstCode);
    QCOMPARE(statusOf(run.post("/pair", "code=" + firstCode.toLatin1())), 403);

    const QByteArray cookie = "Cookie: lumora=" + token + "\r\n";
    const QByteArray page = run.get("/", cookie);
    QCOMPARE(statusOf(page), 200);
    QVERIFY(page.contains("id=\"lamps\""));
    QCOMPARE(statusOf(run.get("/control.js", cookie)), 200);
    QCOMPARE(statusOf(run.get("/session", cookie)), 204);
    QCOMPARE(statusOf(run.get("/session", "Cookie: lumora=" + token.left(20) + "\r\n")), 401);
}

void TestRemoteServer::pairingIsRateLimited()
{
    ServerRun run;
    for (int i = 0; i < 4; ++i)
        QCOMPARE(statusOf(run.post("/pair", "code=000000x")), 403);
    const QByteArray fifth = run.post("/pair", "code=000000x");
    QCOMPARE(statusOf(fifth), 429);
    QVERIFY2(fifth.contains("Retry-After: 60"), fifth.constData());
    QCOMPARE(run.host.blocked, QStringList{"127.0.0.1 60"});
    // The right code waits too.
    QCOMPARE(statusOf(run.post("/pair", "code=" + QByteArray::fromStdString(run.server->code()))), 429);
    QVERIFY(run.host.stored.empty());
}

// 30 wrong codes from six addresses, five each: each address waits, then
// everybody does, and the program hears of both; the right code from a
// seventh address is not checked then.
void TestRemoteServer::wrongCodesFromEverybodyPauseThePairing()
{
    ServerRun run;
    const PairingLimits limits;
    const QByteArray wrong = run.server->code() == "000000" ? "111111" : "000000";
    const int addresses = limits.wrongTriesInAll / limits.wrongTriesPerAddress;
    QByteArray last;
    for (int address = 0; address < addresses; ++address) {
        for (int i = 0; i < limits.wrongTriesPerAddress; ++i)
            last = run.post("/pair", "code=" + wrong, {}, QStringLiteral("127.0.0.%1").arg(20 + address));
    }
    QCOMPARE(statusOf(last), 429);
    QCOMPARE(run.host.blocked.size(), addresses);
    QCOMPARE(run.host.pausedSeconds, QList<int>{60});
    const QByteArray right =
        run.post("/pair", "code=" + QByteArray::fromStdString(run.server->code()), {}, QStringLiteral("127.0.0.30"));
    QCOMPARE(statusOf(right), 429);
    QVERIFY2(right.contains("from everybody") && right.contains("Retry-After: 60"), right.constData());
    QVERIFY(run.host.stored.empty());
}

// Whatever makes a new code (the dialog opening, a device pairing, ten
// wrong codes from ten addresses), the code told last is the one that
// pairs: a code printed or shown never stops working unannounced.
void TestRemoteServer::everyCodeThatPairsIsTold_data()
{
    QTest::addColumn<QString>("event");
    QTest::newRow("listening") << "none";
    QTest::newRow("the dialog opens") << "new code";
    QTest::newRow("a device pairs") << "pair";
    QTest::newRow("ten wrong codes") << "wrong codes";
}

void TestRemoteServer::everyCodeThatPairsIsTold()
{
    QFETCH(QString, event);

    ServerRun run;
    QCOMPARE(run.host.codes.size(), 1);
    const QString before = run.host.codes.last();
    if (event == QLatin1String("new code")) {
        run.server->newCode();
    } else if (event == QLatin1String("pair")) {
        QCOMPARE(statusOf(run.post("/pair", "code=" + before.toLatin1())), 200);
    } else if (event == QLatin1String("wrong codes")) {
        const QByteArray wrong = before == QLatin1String("000000") ? "111111" : "000000";
        for (int i = 0; i < PairingLimits().wrongTriesPerCode; ++i)
            QCOMPARE(statusOf(run.post("/pair", "code=" + wrong, {}, QStringLiteral("127.0.0.%1").arg(10 + i))), 403);
    }
    if (event != QLatin1String("none"))
        QVERIFY(run.host.codes.last() != before);
    QCOMPARE(statusOf(run.post("/pair", "code=" + run.host.codes.last().toLatin1(), {}, QStringLiteral("127.0.0.2"))),
             200);
}

void TestRemoteServer::webSocketNeedsPairingAndOrigin_data()
{
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<QString>("origin");  // "own": the page's own
    QTest::addColumn<bool>("opens");
    QTest::newRow("paired, own origin") << true << "own" << true;
    QTest::newRow("no token") << false << "own" << false;
    QTest::newRow("another site") << true << "http://evil.example" << false;
    QTest::newRow("another port") << true << "http://127.0.0.1:1" << false;
    QTest::newRow("no origin") << true << "" << false;
}

void TestRemoteServer::webSocketNeedsPairingAndOrigin()
{
    QFETCH(bool, withToken);
    QFETCH(QString, origin);
    QFETCH(bool, opens);

    ServerRun run;
    const QByteArray token = run.pair();
    const auto page = run.openPage(withToken ? token : QByteArray(), origin == QLatin1String("own") ? run.origin() : origin);
    QCOMPARE(page->state() == QAbstractSocket::ConnectedState, opens);
    QCOMPARE(run.server->openWebSockets(), opens ? 1 : 0);
}

// Each: what comes back (a status, or 0 for a connection closed without
// one), and nothing else changes: the shared state is as it was and the
// pairing page is still served.
void TestRemoteServer::badRequests_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");

    QTest::newRow("not HTTP") << QByteArray("hello\r\n\r\n") << 400;
    QTest::newRow("binary") << QByteArray("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03\r\n\r\n", 15) << 400;
    QTest::newRow("bare LF") << QByteArray("GET / HTTP/1.1\nHost: 127.0.0.1\n\n") << 400;
    QTest::newRow("no Host") << QByteArray("GET / HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("foreign Host") << QByteArray("GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n") << 421;
    QTest::newRow("huge head") << "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX: " + QByteArray(100000, 'a') + "\r\n\r\n" << 431;
    QTest::newRow("huge body") << "POST /pair HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000000\r\n\r\n"
                                      + QByteArray(70000, 'a') << 413;
    QTest::newRow("chunked") << QByteArray("POST /pair HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           "b\r\ncode=000000\r\n0\r\n\r\n") << 501;
    QTest::newRow("HTTP/2") << QByteArray("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") << 400;
    QTest::newRow("WebSocket without pairing")
        << QByteArray("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://127.0.0.1\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
        << 401;
    QTest::newRow("WebSocket elsewhere")
        << QByteArray("GET /other HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n") << 404;
    QTest::newRow("pairing without a code") << QByteArray("POST /pair HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << 403;
    QTest::newRow("pairing from another site")
        << QByteArray("POST /pair HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://evil.example\r\nContent-Length: 11\r\n\r\n"
                      "code=123456") << 403;
}

void TestRemoteServer::badRequests()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);

    ServerRun run;
    const QList<int> before = snapshot(run.host.shared);
    const QByteArray answer = run.exchange(bytes);
    QVERIFY2(answer != "still open", "the connection was left open without an answer");
    QCOMPARE(statusOf(answer), status);
    QCOMPARE(snapshot(run.host.shared), before);
    QVERIFY(run.host.stored.empty());
    QCOMPARE(statusOf(run.get("/")), 200);
}

void TestRemoteServer::slowClientIsClosed_data()
{
    QTest::addColumn<bool>("paired");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::newRow("half a head") << false << QByteArray("GET / HTTP/1.1\r\nHo") << 408;
    QTest::newRow("half a body") << false << QByteArray("POST /pair HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 11\r\n\r\ncode=") << 408;
    QTest::newRow("nothing at all") << false << QByteArray() << 0;
    QTest::newRow("paired, half a head") << true << QByteArray("GET / HTTP/1.1\r\nHo") << 408;
}

// A request that does not come whole in time gets 408; a connection that
// says nothing is closed soon, long before connections between requests
// are: an unpaired one has a short time for its request from its opening on.
void TestRemoteServer::slowClientIsClosed()
{
    QFETCH(bool, paired);
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);

    ServerLimits limits = ServerRun::shortLimits();
    limits.unpairedRequestTimeoutMs = 400;
    limits.requestTimeoutMs = 800;
    limits.idleTimeoutMs = 60000;
    ServerRun run(limits);
    const QByteArray token = paired ? run.pair() : QByteArray();
    const std::unique_ptr<QTcpSocket> socket = run.connectFrom();
    QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
    if (paired)
        QCOMPARE(statusOf(run.getOn(*socket, "/session", token)), 204);
    socket->write(bytes);
    QByteArray answer;
    QVERIFY2(QTest::qWaitFor([&] {
        answer += socket->readAll();
        return socket->state() == QAbstractSocket::UnconnectedState;
    }, 10000), "the slow connection was left open");
    answer += socket->readAll();
    QCOMPARE(statusOf(answer), status);
    QCOMPARE(statusOf(run.get("/")), 200);
}

void TestRemoteServer::connectionCloseIsHonoured_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("field");   // the request's Connection field, if any
    QTest::addColumn<QByteArray>("answered");  // the answer's
    QTest::addColumn<bool>("closes");
    QTest::newRow("HTTP/1.1") << QByteArray("HTTP/1.1") << QByteArray() << QByteArray() << false;
    QTest::newRow("HTTP/1.1, close") << QByteArray("HTTP/1.1") << QByteArray("close") << QByteArray("close") << true;
    QTest::newRow("HTTP/1.1, Close among others")
        << QByteArray("HTTP/1.1") << QByteArray("TE, Close") << QByteArray("close") << true;
    QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0") << QByteArray() << QByteArray("close") << true;
    QTest::newRow("HTTP/1.0, keep-alive")
        << QByteArray("HTTP/1.0") << QByteArray("keep-alive") << QByteArray("keep-alive") << false;
}

// A client that asks for the connection to close after the answer (or
// HTTP/1.0, which closes unless asked not to) gets the answer and a closed
// connection; one that keeps it gets its next request answered on it.
void TestRemoteServer::connectionCloseIsHonoured()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, answered);
    QFETCH(bool, closes);

    ServerLimits limits = ServerRun::shortLimits();
    limits.idleTimeoutMs = 60000;
    ServerRun run(limits);
    const std::unique_ptr<QTcpSocket> socket = run.connectFrom();
    const QByteArray request = "GET / " + version + "\r\nHost: " + run.host127() + "\r\n"
        + (field.isEmpty() ? QByteArray() : "Connection: " + field + "\r\n") + "\r\n";
    socket->write(request);
    const QByteArray answer = ServerRun::readAnswer(*socket);
    QCOMPARE(statusOf(answer), 200);
    QCOMPARE(connectionFieldOf(answer), answered);
    if (closes) {
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, answerTimeoutMs);
    } else {
        socket->write(request);
        QCOMPARE(statusOf(ServerRun::readAnswer(*socket)), 200);
    }
}

void TestRemoteServer::fullTableMakesRoom_data()
{
    QTest::addColumn<QString>("holders");   // what the connections that fill the table did
    QTest::addColumn<QString>("newcomer");  // the address of the one more that comes
    QTest::addColumn<int>("status");        // what it gets
    QTest::newRow("unpaired, sending nothing") << "nothing" << "127.0.0.9" << 200;
    QTest::newRow("unpaired, after a request") << "request" << "127.0.0.9" << 200;
    QTest::newRow("unpaired, its own address full") << "nothing" << "127.0.0.2" << 200;
    QTest::newRow("paired, between requests") << "paired" << "127.0.0.9" << 503;
}

// Eight connections, four from each of two addresses, fill a table of eight
// (four from one address). One more comes: an unpaired connection makes
// room for it, the one quiet longest; paired devices' connections do not,
// and the newcomer is refused instead.
void TestRemoteServer::fullTableMakesRoom()
{
    QFETCH(QString, holders);
    QFETCH(QString, newcomer);
    QFETCH(int, status);

    ServerLimits limits = ServerRun::shortLimits();
    limits.maxConnections = 8;
    limits.maxConnectionsPerAddress = 4;
    limits.unpairedRequestTimeoutMs = 60000;
    limits.idleTimeoutMs = 60000;
    ServerRun run(limits);
    const QByteArray token = holders == QLatin1String("paired") ? run.pair() : QByteArray();
    QTRY_COMPARE(run.server->openConnections(), 0);
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(run.connectFrom(QStringLiteral("127.0.0.%1").arg(2 + i / 4)));
        QTcpSocket &socket = *held.back();
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
        if (holders == QLatin1String("request"))
            QCOMPARE(statusOf(run.getOn(socket, "/")), 200);
        else if (holders == QLatin1String("paired"))
            QCOMPARE(statusOf(run.getOn(socket, "/session", token)), 204);
        QTRY_COMPARE(run.server->openConnections(), i + 1);
    }

    QCOMPARE(statusOf(run.exchange("GET / HTTP/1.1\r\nHost: " + run.host127() + "\r\n\r\n", answerTimeoutMs, newcomer)),
             status);
    if (status == 200) {
        // The first one is the oldest of all and of its address.
        QTRY_COMPARE_WITH_TIMEOUT(held[0]->state(), QAbstractSocket::UnconnectedState, answerTimeoutMs);
        for (std::size_t i = 1; i < held.size(); ++i)
            QCOMPARE(held[i]->state(), QAbstractSocket::ConnectedState);
    } else {
        for (const auto &socket : held)
            QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
    }
}

// 200 connections from one address that send nothing: none is refused, the
// ones quiet longest make room for the newer ones, and the address's share
// of the table stays what it was.
void TestRemoteServer::manyConnectionsFromOneAddress()
{
    ServerLimits limits;
    limits.unpairedRequestTimeoutMs = 60000;
    ServerRun run(limits);
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    QList<QByteArray> answers(200);
    for (int i = 0; i < 200; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket *socket = sockets.back().get();
        QObject::connect(socket, &QTcpSocket::readyRead, [socket, &answers, i] { answers[i] += socket->readAll(); });
        socket->connectToHost(QHostAddress::LocalHost, run.port);
    }
    auto open = [&] {
        int count = 0;
        for (const auto &socket : sockets)
            count += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(open(), limits.maxConnectionsPerAddress, 10000);
    QCOMPARE(run.server->openConnections(), limits.maxConnectionsPerAddress);
    for (const QByteArray &answer : answers)
        QCOMPARE(answer, QByteArray());
    QCOMPARE(statusOf(run.get("/")), 200);
}

// Pages that open and close one after another, more of them than one
// address may hold HTTP connections at once: each opens, so a WebSocket no
// longer counts once it is gone.
void TestRemoteServer::pagesComeAndGo()
{
    ServerRun run;
    const QByteArray token = run.pair();
    for (int i = 0; i < ServerLimits().maxConnectionsPerAddress + 8; ++i) {
        auto page = run.openPage(token);
        QVERIFY2(page->state() == QAbstractSocket::ConnectedState, qPrintable(QString::number(i)));
        page->socket.close();
        QTRY_COMPARE(run.server->openWebSockets(), 0);
    }
}

// The program hears how many paired devices have a page open: a second page
// of the same device is still one device.
void TestRemoteServer::devicesWithAPageOpenAreTold()
{
    ServerRun run;
    const QByteArray first = run.pair();
    const QByteArray second = run.pair();
    auto firstPage = run.openPage(first);
    auto firstAgain = run.openPage(first);
    QTRY_COMPARE(run.server->openWebSockets(), 2);
    QCOMPARE(run.host.devicesConnected, QList<int>{1});
    auto secondPage = run.openPage(second);
    QTRY_COMPARE(run.host.devicesConnected, (QList<int>{1, 2}));
    secondPage->socket.close();
    firstPage->socket.close();
    QTRY_COMPARE(run.host.devicesConnected, (QList<int>{1, 2, 1}));
    run.server->stop();
    QCOMPARE(run.host.devicesConnected, (QList<int>{1, 2, 1, 0}));
}

void TestRemoteServer::badPageMessages_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QString>("error");  // empty: the connection is closed

    QTest::newRow("not JSON") << QByteArray("{{{") << false << "not JSON";
    QTest::newRow("not an object") << QByteArray("[1,2]") << false << "a message is one JSON object";
    QTest::newRow("effect out of range") << QByteArray(R"({"set":"effect","value":3})") << false << "effect must be";
    QTest::newRow("delay out of range") << QByteArray(R"({"set":"delay","value":100000})") << false << "delay must be";
    QTest::newRow("unknown key") << QByteArray(R"({"key":"self-destruct","down":true})") << false << "no such key";
    QTest::newRow("binary") << QByteArray("\x01\x02", 2) << true << "binary messages";
    QTest::newRow("too big") << QByteArray(R"({"set":"delay","value":1,"pad":")") + QByteArray(5000, 'x') + "\"}"
                             << false << QString();
}

void TestRemoteServer::badPageMessages()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, binary);
    QFETCH(QString, error);

    ServerRun run;
    const auto page = run.openPage(run.pair());
    QCOMPARE(page->state(), QAbstractSocket::ConnectedState);
    QTRY_VERIFY(page->has("state"));
    const QList<int> before = snapshot(run.host.shared);
    if (binary)
        page->socket.sendBinaryMessage(message);
    else
        page->socket.sendTextMessage(QString::fromUtf8(message));
    if (error.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(page->state(), QAbstractSocket::UnconnectedState, answerTimeoutMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(page->has("error"), answerTimeoutMs);
        QString said;
        for (const QJsonObject &reply : page->messages)
            said += reply.value(QLatin1String("error")).toString();
        QVERIFY2(said.contains(error), qPrintable(said));
        QCOMPARE(page->state(), QAbstractSocket::ConnectedState);
    }
    QCOMPARE(snapshot(run.host.shared), before);
}

void TestRemoteServer::floodOfBadMessagesClosesThePage()
{
    ServerRun run;
    const auto page = run.openPage(run.pair());
    QCOMPARE(page->state(), QAbstractSocket::ConnectedState);
    const QList<int> before = snapshot(run.host.shared);
    for (int i = 0; i < 1000; ++i)
        page->socket.sendTextMessage(QStringLiteral("bad %1").arg(i));
    QTRY_COMPARE_WITH_TIMEOUT(page->state(), QAbstractSocket::UnconnectedState, answerTimeoutMs);
    QCOMPARE(page->socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QCOMPARE(snapshot(run.host.shared), before);
    // The device may come back.
    QCOMPARE(run.openPage(QByteArray())->state(), QAbstractSocket::UnconnectedState);
}

void TestRemoteServer::pageChangesTheShow()
{
    ServerRun run;
    const auto page = run.openPage(run.pair());
    QCOMPARE(page->state(), QAbstractSocket::ConnectedState);
    page->socket.sendTextMessage(QStringLiteral(R"({"set":"effect","value":2})"));
    page->socket.sendTextMessage(QStringLiteral(R"({"set":"delay","value":7})"));
    page->socket.sendTextMessage(QStringLiteral(R"({"key":"reverse","down":true})"));
    QTRY_COMPARE(run.host.shared.heldKey.load(), int(KeyCode::Reverse));
    QCOMPARE(run.host.shared.effectIndex.load(), 2);
    QCOMPARE(run.host.shared.delayTicks.load(), 7);
    page->socket.sendTextMessage(QStringLiteral(R"({"key":"reverse","down":false})"));
    QTRY_COMPARE(run.host.shared.heldKey.load(), int(KeyCode::None));
}

void TestRemoteServer::keyIsLetGoWhenThePageGoes()
{
    ServerRun run;
    auto page = run.openPage(run.pair());
    page->socket.sendTextMessage(QStringLiteral(R"({"key":"effect","down":true})"));
    QTRY_COMPARE(run.host.shared.heldKey.load(), int(KeyCode::Effect));
    page->socket.abort();
    QTRY_COMPARE_WITH_TIMEOUT(run.host.shared.heldKey.load(), int(KeyCode::None), answerTimeoutMs);
    QTRY_COMPARE(run.server->openWebSockets(), 0);
}

// The first update has every field; after it only what changed.
void TestRemoteServer::updatesCarryChangesOnly()
{
    ServerRun run;
    run.host.shared.outputByte.store(0x01);
    const auto page = run.openPage(run.pair());
    QTRY_VERIFY(page->has("state"));
    const QJsonObject first = page->messages.first();
    QCOMPARE(first.value(QLatin1String("lamps")).toInt(), 1);
    QCOMPARE(first.value(QLatin1String("effects")).toArray().size(), 3);
    QVERIFY(first.contains(QLatin1String("delay")));

    run.host.shared.outputByte.store(0x81);
    QTRY_COMPARE(page->messages.size(), 2);
    const QJsonObject second = page->messages.last();
    QCOMPARE(second.keys(), (QStringList{"lamps", "t"}));
    QCOMPARE(second.value(QLatin1String("lamps")).toInt(), 0x81);

    run.host.shared.synchro.store(1);
    run.host.pulses = 5;
    QTRY_COMPARE(page->messages.size(), 3);
    QCOMPARE(page->messages.last().keys(), (QStringList{"beats", "indicators", "t"}));
    QCOMPARE(page->messages.last().value(QLatin1String("indicators")).toInt(), 8);
}

void TestRemoteServer::forgottenDeviceIsClosedOut()
{
    ServerRun run;
    const QByteArray token = run.pair();
    const auto page = run.openPage(token);
    QCOMPARE(page->state(), QAbstractSocket::ConnectedState);
    run.server->forget(run.host.stored.at(0).id);
    QVERIFY(run.host.stored.empty());
    QTRY_COMPARE_WITH_TIMEOUT(page->state(), QAbstractSocket::UnconnectedState, answerTimeoutMs);
    QCOMPARE(statusOf(run.get("/session", "Cookie: lumora=" + token + "\r\n")), 401);
    QCOMPARE(run.openPage(token)->state(), QAbstractSocket::UnconnectedState);
}

QTEST_MAIN(TestRemoteServer)
#include "tst_remoteserver.moc"
