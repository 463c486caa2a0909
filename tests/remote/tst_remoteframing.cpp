// The requests that the remote-control server hears out, and the ones it
// stops at once, read byte by byte as they come.

#include "remote/requestframing.h"

#include <QTest>

// Lets a Verdict be a column of a QTest data table, which stores its values as QVariant.
Q_DECLARE_METATYPE(RequestFraming::Verdict)

class TestRemoteFraming : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
    void verdictDoesNotDependOnHowBytesArrive_data();
    void verdictDoesNotDependOnHowBytesArrive();
    void upgradeHeadIsRead();
};

namespace {
// One whole request of 40 bytes without a body. Its left(20) ends right after "Host", inside a
// field name.
const QByteArray get = "GET / HTTP/1.1\r\nHost: 127.0.0.1:8470\r\n\r\n";
}

// Each row gives the bytes, the verdict after them, how many requests were complete by then and
// whether one is still open. A request that is refused or handed over as an upgrade counts as
// open, so midRequest is true in each row whose verdict is not Fine.
void TestRemoteFraming::verdicts_data()
{
    using V = RequestFraming::Verdict;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<V>("verdict");
    QTest::addColumn<int>("completed");
    QTest::addColumn<bool>("midRequest");

    QTest::newRow("a GET") << get << V::Fine << 1 << false;
    QTest::newRow("two GETs") << get + get << V::Fine << 2 << false;
    QTest::newRow("half a head") << get.left(20) << V::Fine << 0 << true;
    // "code=123456" is exactly the 11 bytes announced, so the request completes with its last
    // byte.
    QTest::newRow("POST with its body")
        << QByteArray("POST /pair HTTP/1.1\r\nHost: a\r\nContent-Length: 11\r\n\r\ncode=123456") << V::Fine << 1 << false;
    // Only 5 of the 11 body bytes are there. That is no error: the verdict stays Fine and the
    // request stays open.
    QTest::newRow("POST waiting for its body")
        << QByteArray("POST /pair HTTP/1.1\r\nHost: a\r\nContent-Length: 11\r\n\r\ncode=") << V::Fine << 0 << true;
    // Host is required from HTTP/1.1 on; the same head as HTTP/1.1 is refused further down.
    QTest::newRow("HTTP/1.0 without Host") << QByteArray("GET / HTTP/1.0\r\n\r\n") << V::Fine << 1 << false;
    // HOST has to satisfy the Host rule, and the bytes above 0x7F in the value have to pass,
    // unlike the control character below.
    QTest::newRow("field names in any case") << QByteArray("GET / HTTP/1.1\r\nHOST: a\r\nX-Y: \xd0\xb4\r\n\r\n") << V::Fine << 1
                                             << false;

    QTest::newRow("not HTTP") << QByteArray("hello there\r\n\r\n") << V::Malformed << 0 << true;
    // The length is given because the data holds zero bytes, at which a plain C string would end.
    QTest::newRow("binary junk") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 16) << V::Malformed
                                 << 0 << true;
    QTest::newRow("bare LF") << QByteArray("GET / HTTP/1.1\nHost: a\n\n") << V::Malformed << 0 << true;
    QTest::newRow("bare CR inside") << QByteArray("GET / HTTP/1.1\r\nHost: a\rb\r\n\r\n") << V::Malformed << 0 << true;
    QTest::newRow("HTTP/2 preface") << QByteArray("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") << V::Malformed << 0 << true;
    QTest::newRow("HTTP/1.1 without Host") << QByteArray("GET / HTTP/1.1\r\n\r\n") << V::Malformed << 0 << true;
    QTest::newRow("two Hosts") << QByteArray("GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n") << V::Malformed << 0 << true;
    QTest::newRow("target without slash") << QByteArray("GET index HTTP/1.1\r\nHost: a\r\n\r\n") << V::Malformed << 0
                                          << true;
    QTest::newRow("space in the target") << QByteArray("GET /a b HTTP/1.1\r\nHost: a\r\n\r\n") << V::Malformed << 0
                                         << true;
    QTest::newRow("field without colon") << QByteArray("GET / HTTP/1.1\r\nHost: a\r\nnonsense\r\n\r\n") << V::Malformed
                                         << 0 << true;
    // The line that begins with a space would continue the field X in old HTTP; here it makes the
    // whole request malformed.
    QTest::newRow("folded field") << QByteArray("GET / HTTP/1.1\r\nHost: a\r\nX: 1\r\n 2\r\n\r\n") << V::Malformed << 0
                                  << true;
    QTest::newRow("control character in a value")
        << QByteArray("GET / HTTP/1.1\r\nHost: a\r\nX: \x01\r\n\r\n") << V::Malformed << 0 << true;
    QTest::newRow("NUL in the request line") << QByteArray("GET /\0 HTTP/1.1\r\nHost: a\r\n\r\n", 30) << V::Malformed
                                             << 0 << true;
    QTest::newRow("length not a number")
        << QByteArray("POST /pair HTTP/1.1\r\nHost: a\r\nContent-Length: 1x\r\n\r\n") << V::Malformed << 0 << true;
    QTest::newRow("two different lengths")
        << QByteArray("POST /pair HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n") << V::Malformed
        << 0 << true;
    // The first request stays counted although the second one stops the reading.
    QTest::newRow("a good request, then junk") << get + "junk\r\n\r\n" << V::Malformed << 1 << true;

    // No blank line ever comes, so the verdict has to follow from the size alone, while the end of
    // the head is still awaited.
    QTest::newRow("head too large") << "GET / HTTP/1.1\r\nHost: a\r\nX: " + QByteArray(9000, 'a') << V::HeadTooLarge << 0
                                    << true;
    QByteArray manyFields = "GET / HTTP/1.1\r\nHost: a\r\n";
    // 70 short fields and Host come to under 600 bytes, so it is the number of fields that stops
    // this head, not its size.
    for (int i = 0; i < 70; ++i)
        manyFields += "X" + QByteArray::number(i) + ": 1\r\n";
    QTest::newRow("too many fields") << manyFields + "\r\n" << V::HeadTooLarge << 0 << true;
    // No body byte is sent: the announced length alone is enough to refuse.
    QTest::newRow("body too large")
        << QByteArray("POST /pair HTTP/1.1\r\nHost: a\r\nContent-Length: 4097\r\n\r\n") << V::BodyTooLarge << 0 << true;
    // This length does not fit into 32 bits. It must be reported as too large, neither wrapped
    // round to a small number nor taken for a malformed one.
    QTest::newRow("body of a gigabyte")
        << QByteArray("POST /pair HTTP/1.1\r\nHost: a\r\nContent-Length: 1000000000000\r\n\r\n") << V::BodyTooLarge << 0
        << true;
    // The request is well formed, so it gets a verdict of its own instead of Malformed.
    QTest::newRow("chunked body")
        << QByteArray("POST /pair HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")
        << V::NotImplemented << 0 << true;
    // Connection is a list, and Upgrade is found in it behind keep-alive. The handshake is not
    // counted as a completed request.
    QTest::newRow("WebSocket handshake")
        << QByteArray("GET /ws HTTP/1.1\r\nHost: a\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n\r\n")
        << V::Upgrade << 0 << true;
}

// Gives all the bytes of a row to one feed call; the next test cuts its stream into pieces.
void TestRemoteFraming::verdicts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(RequestFraming::Verdict, verdict);
    QFETCH(int, completed);
    QFETCH(bool, midRequest);

    RequestFraming framing;
    QCOMPARE(framing.feed(bytes), verdict);
    QCOMPARE(framing.completedRequests(), completed);
    QCOMPARE(framing.midRequest(), midRequest);
    // Once stopped, nothing more is taken.
    if (verdict != RequestFraming::Verdict::Fine)
        QCOMPARE(framing.feed(get), verdict);
}

void TestRemoteFraming::verdictDoesNotDependOnHowBytesArrive_data()
{
    QTest::addColumn<int>("pieceSize");
    // Pieces of 1, 3 and 7 bytes split line ends, blank lines and the body at different places.
    QTest::newRow("byte by byte") << 1;
    QTest::newRow("in threes") << 3;
    QTest::newRow("in sevens") << 7;
}

void TestRemoteFraming::verdictDoesNotDependOnHowBytesArrive()
{
    QFETCH(int, pieceSize);
    // Three whole requests, the second with a body, then a head that announces 9999 bytes. The
    // expected result is therefore 3 completed requests and BodyTooLarge, whatever the piece size.
    const QByteArray stream = get + "POST /pair HTTP/1.1\r\nHost: a\r\nContent-Length: 11\r\n\r\ncode=123456" + get
        + "GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 9999\r\n\r\n";
    RequestFraming framing;
    RequestFraming::Verdict verdict = RequestFraming::Verdict::Fine;
    // The last piece may be shorter, as mid stops at the end. Each call overwrites verdict, so the
    // answer to the last piece is the one compared.
    for (qsizetype at = 0; at < stream.size(); at += pieceSize)
        verdict = framing.feed(stream.mid(at, pieceSize));
    QCOMPARE(verdict, RequestFraming::Verdict::BodyTooLarge);
    QCOMPARE(framing.completedRequests(), 3);
}

// The head must stay readable after the Upgrade verdict. The path comes without its query
// ("/ws?x=1" gives "/ws"), fields are found by their lower-case names, and "WebSocket" is
// recognised in mixed case.
void TestRemoteFraming::upgradeHeadIsRead()
{
    RequestFraming framing;
    framing.feed("GET /ws?x=1 HTTP/1.1\r\nHost: 10.0.0.2:8470\r\nOrigin: http://10.0.0.2:8470\r\n"
                 "Upgrade: WebSocket\r\nConnection: Upgrade\r\nCookie: a=b; lumora=abc\r\n\r\n");
    const RequestHead &head = framing.latestHead();
    QCOMPARE(head.method, QByteArray("GET"));
    QCOMPARE(head.path(), QByteArray("/ws"));
    QCOMPARE(head.field("origin"), std::optional<QByteArray>("http://10.0.0.2:8470"));
    QCOMPARE(head.field("cookie"), std::optional<QByteArray>("a=b; lumora=abc"));
    QVERIFY(head.asksForWebSocket());
}

QTEST_APPLESS_MAIN(TestRemoteFraming)
#include "tst_remoteframing.moc"
