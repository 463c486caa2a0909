// The remote page in a real browser (headless Chromium, driven through
// chromedriver) against the real program on the simulated port: pairing
// with the code, a key pressed on the page acting on the show, the page's
// lamps following the port, everything refused before pairing, and the wait
// after wrong codes. Runs in a network namespace of its own: all traffic
// stays on 127.0.0.1.

#include "tests/e2e/lumorarun.h"
#include "tests/e2e/showcheck.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

namespace {

constexpr int browserTimeoutMs = 60000;

// tests/e2e/browser/pagedriver.py: one JSON command, one JSON answer.
class PageDriver
{
public:
    PageDriver()
    {
        process.setProgram(QStringLiteral(LUMORA_PAGEDRIVER));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        ready = process.waitForStarted(browserTimeoutMs)
            && answer().value(QLatin1String("value")).toString() == QLatin1String("ready");
    }
    ~PageDriver()
    {
        if (process.state() == QProcess::Running) {
            send({{"do", "quit"}});
            if (!process.waitForFinished(20000))
                process.kill();
            process.waitForFinished(5000);
        }
    }
    bool isReady() const { return ready; }

    // The command's value; a failed command fails the test through error.
    QJsonValue send(const QJsonObject &command, QString *error = nullptr)
    {
        process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        const QJsonObject reply = answer();
        if (!reply.value(QLatin1String("ok")).toBool() && error)
            *error = reply.value(QLatin1String("error")).toString(QStringLiteral("no answer from the browser"));
        return reply.value(QLatin1String("value"));
    }
    QJsonValue eval(const QString &js) { return send({{"do", "eval"}, {"js", js}}); }

private:
    // Empty when no line came: the caller reports that as no answer.
    QJsonObject answer()
    {
        if (!QTest::qWaitFor([this] { return process.canReadLine() || process.state() != QProcess::Running; },
                             browserTimeoutMs))
            return {};
        return QJsonDocument::fromJson(process.readLine()).object();
    }

    QProcess process;
    bool ready = false;
};

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

const QString pageLampsScript = QStringLiteral(
    "return Array.from(document.querySelectorAll('.lamp')).reduce("
    "(sum, lamp) => sum | (lamp.classList.contains('on') ? 1 << Number(lamp.dataset.bit) : 0), 0);");

// The page's line on its connection ("Подключено" once the WebSocket is open).
const QString connectionScript = QStringLiteral("return document.getElementById('connection').textContent");

// Whether the page lights its random-effect indicator.
const QString randomIndicatorScript =
    QStringLiteral("return document.querySelector('.indicator.random').classList.contains('on')");

// The status of a request the page makes with its own cookies.
QString fetchStatusScript(const QString &path, const QString &method = QStringLiteral("GET"))
{
    return QStringLiteral("const done = arguments[0];"
                          "fetch('%1', {method: '%2', credentials: 'same-origin'})"
                          ".then(r => done(r.status), e => done('failed: ' + e));")
        .arg(path, method);
}

// Whether a WebSocket that the page opens gets through: "open" or "closed".
const QString webSocketScript = QStringLiteral(
    "const done = arguments[0];"
    "const socket = new WebSocket('ws://' + location.host + '/ws');"
    "socket.onopen = () => { socket.close(); done('open'); };"
    "socket.onclose = () => done('closed');");

} // namespace

class TestE2eBrowser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pairsAndPlaysTheShow();
    void heldKeyIsLetGoWhenThePageIsHidden();
    void unpairedPageChangesNothing();
    void wrongCodesMakeTheAddressWait();

private:
    void startProgram();

    std::unique_ptr<LumoraRun> run;
    std::unique_ptr<PageDriver> browser;
    int port = 0;
    QString code;
    QString url;
};

void TestE2eBrowser::init()
{
    run = std::make_unique<LumoraRun>(ProgramRun::Output::ErrorsOnly);
    QCOMPARE(run->setUpError(), QString());
    port = freePort();
    // A slow step (a second), so that the page and the port can be compared step by step.
    QVERIFY(run->prepareSettings({{"Delay", 99}}));
    const QString out = run->directory() + QStringLiteral("/stdout.txt");
    run->setStandardOutputFile(out);
    QCOMPARE(run->start(QString(), QString(), {QStringLiteral("--remote=127.0.0.1:%1").arg(port)}), QString());
    QFile printed(out);
    QRegularExpressionMatch match;
    QVERIFY(QTest::qWaitFor([&] {
        printed.open(QIODevice::ReadOnly);
        match = QRegularExpression(QStringLiteral("pairing code: ([0-9]{6})")).match(QString::fromUtf8(printed.readAll()));
        printed.close();
        return match.hasMatch();
    }, 10000));
    code = match.captured(1);
    url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    browser = std::make_unique<PageDriver>();
    QVERIFY2(browser->isReady(), "the browser did not start");
}

void TestE2eBrowser::cleanup()
{
    browser.reset();
    if (run)
        QCOMPARE(run->terminate(), QString());
    run.reset();
}

void TestE2eBrowser::pairsAndPlaysTheShow()
{
    QString error;
    // The QR code's link: the code in the fragment pairs at once.
    browser->send({{"do", "open"}, {"url", url + QLatin1Char('#') + code}}, &error);
    QCOMPARE(error, QString());
    QTRY_VERIFY_WITH_TIMEOUT(browser->eval(QStringLiteral("return document.getElementById('lamps') !== null")).toBool(),
                             10000);
    QTRY_COMPARE_WITH_TIMEOUT(browser->eval(connectionScript).toString(),
                              QStringLiteral("Подключено"), 10000);
    // The token is out of the page's reach (HttpOnly), and the code out of its address.
    QCOMPARE(browser->eval(QStringLiteral("return document.cookie")).toString(), QString());
    QCOMPARE(browser->eval(QStringLiteral("return location.hash")).toString(), QString());

    // The page's lamps follow the port's data register, step by step.
    std::uint64_t cursor = run->cursor();
    for (int step = 0; step < 4; ++step) {
        const auto writes = run->waitForDataWrites(cursor, 1, 5000);
        QCOMPARE(writes.size(), std::size_t(1));
        QTRY_COMPARE_WITH_TIMEOUT(browser->eval(pageLampsScript).toInt(), int(run->port().data()), 2000);
    }

    // The effect key pressed on the page: running light becomes running shadow on the port.
    QVERIFY(!isRunningShadow(run->port().data()));
    browser->send({{"do", "hold"}, {"selector", "button[data-key=effect]"}}, &error);
    QCOMPARE(error, QString());
    browser->send({{"do", "release"}}, &error);
    QCOMPARE(error, QString());
    cursor = run->cursor();
    const auto shadowSteps = run->waitForDataWrites(cursor, 2, 5000);
    QCOMPARE(shadowSteps.size(), std::size_t(2));
    for (const dlportio::RegisterWrite &write : shadowSteps)
        QVERIFY2(isRunningShadow(write.value), qPrintable(QString::number(write.value)));
    QTRY_COMPARE(browser->eval(QStringLiteral("return document.getElementById('effect').value")).toString(),
                 QStringLiteral("1"));

    // Held as long as the panel's long press: random effect goes on, and its
    // indicator lights on the port and on the page.
    browser->send({{"do", "hold"}, {"selector", "button[data-key=effect]"}}, &error);
    QTRY_VERIFY_WITH_TIMEOUT(browser->eval(randomIndicatorScript).toBool(),
                             10000);
    browser->send({{"do", "release"}}, &error);
    QCOMPARE(error, QString());
    // Random effect's line: control bit 1, inverted at the connector (0: lit).
    QTRY_COMPARE_WITH_TIMEOUT(run->port().control() & 2, 0, 2000);

    QDir().mkpath(QStringLiteral(LUMORA_SCREENSHOT_DIR));
    browser->send({{"do", "screenshot"}, {"path", QStringLiteral(LUMORA_SCREENSHOT_DIR "/remote-page.png")}}, &error);
    QCOMPARE(error, QString());
}

// A key held on the page, and the page hidden behind another tab while the
// finger is still down: the key is let go at once, so that the hold never
// becomes a long press (random effect stays off, its lamp dark).
void TestE2eBrowser::heldKeyIsLetGoWhenThePageIsHidden()
{
    QString error;
    browser->send({{"do", "open"}, {"url", url + QLatin1Char('#') + code}}, &error);
    QCOMPARE(error, QString());
    QTRY_COMPARE_WITH_TIMEOUT(browser->eval(connectionScript).toString(),
                              QStringLiteral("Подключено"), 10000);
    std::uint64_t cursor = run->cursor();
    browser->send({{"do", "hold"}, {"selector", "button[data-key=effect]"}}, &error);
    QCOMPARE(error, QString());
    browser->send({{"do", "newTab"}}, &error);
    QCOMPARE(error, QString());
    // The press itself changes the effect (a running-light step may still
    // come before the press reaches the engine).
    bool shadowSeen = false;
    for (int step = 0; step < 3 && !shadowSeen; ++step) {
        const auto writes = run->waitForDataWrites(cursor, 1, 5000);
        shadowSeen = !writes.empty() && isRunningShadow(writes.front().value);
    }
    QVERIFY(shadowSeen);
    // Three steps of a second: more than twice a long press.
    const auto steps = run->waitForDataWrites(cursor, 3, 6000);
    QCOMPARE(steps.size(), std::size_t(3));
    QCOMPARE(stepsProblem(steps, runningShadowForward, 900, 1100), QString());
    // Random effect's line: control bit 1, inverted at the connector (1: dark).
    QCOMPARE(run->port().control() & 2, 2);
    browser->send({{"do", "firstTab"}}, &error);
    QCOMPARE(error, QString());
    QCOMPARE(browser->eval(randomIndicatorScript).toBool(),
             false);
}

// Before pairing only the pairing page is there: the control script and the
// session are 401, the WebSocket is closed, and the show is as it was.
void TestE2eBrowser::unpairedPageChangesNothing()
{
    QString error;
    browser->send({{"do", "open"}, {"url", url}}, &error);
    QCOMPARE(error, QString());
    QVERIFY(browser->eval(QStringLiteral("return document.getElementById('pairForm') !== null")).toBool());
    QCOMPARE(browser->send({{"do", "evalAsync"}, {"js", fetchStatusScript(QStringLiteral("/control.js"))}}).toInt(), 401);
    QCOMPARE(browser->send({{"do", "evalAsync"}, {"js", fetchStatusScript(QStringLiteral("/session"))}}).toInt(), 401);
    QCOMPARE(browser->send({{"do", "evalAsync"}, {"js", fetchStatusScript(QStringLiteral("/pair"), QStringLiteral("POST"))}}).toInt(),
             403);
    QCOMPARE(browser->send({{"do", "evalAsync"}, {"js", webSocketScript}}).toString(), QStringLiteral("closed"));

    std::uint64_t cursor = run->cursor();
    const auto steps = run->waitForDataWrites(cursor, 3, 6000);
    QCOMPARE(stepsProblem(steps, runningLightForward, 900, 1100), QString());
}

// Five wrong codes typed into the page: the page says to wait, and even the
// right code is refused then.
void TestE2eBrowser::wrongCodesMakeTheAddressWait()
{
    QString error;
    browser->send({{"do", "open"}, {"url", url}}, &error);
    QCOMPARE(error, QString());
    const QString wrong = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    const QString message = QStringLiteral("return document.getElementById('pairMessage').textContent");
    for (int i = 0; i < 5; ++i) {
        browser->eval(QStringLiteral("document.getElementById('pairMessage').textContent = ''"));
        browser->send({{"do", "type"}, {"selector", "#code"}, {"text", wrong}, {"submit", true}}, &error);
        QCOMPARE(error, QString());
        QTRY_VERIFY_WITH_TIMEOUT(!browser->eval(message).toString().isEmpty(), 5000);
    }
    QVERIFY2(browser->eval(message).toString().contains(QStringLiteral("подождите 60 с")),
             qPrintable(browser->eval(message).toString()));
    browser->send({{"do", "type"}, {"selector", "#code"}, {"text", code}, {"submit", true}}, &error);
    QTRY_VERIFY_WITH_TIMEOUT(browser->eval(message).toString().contains(QStringLiteral("подождите")), 5000);
    QVERIFY(browser->eval(QStringLiteral("return document.getElementById('pairForm') !== null")).toBool());
    QCOMPARE(browser->send({{"do", "evalAsync"}, {"js", fetchStatusScript(QStringLiteral("/session"))}}).toInt(), 401);
}

QTEST_MAIN(TestE2eBrowser)
#include "tst_e2e_browser.moc"
