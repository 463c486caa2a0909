// remote_bench: the show's timing while the remote-control server is flooded
// with bad messages on 127.0.0.1. Starts the built program on a simulated
// port with --remote, pairs as a phone would, measures the step periods for a
// quiet stretch, then while a paired page watches (counting the updates it
// gets a second), then again while a paired page sends N bad WebSocket
// messages (not JSON, out of range, unknown keys, binary), opening a new
// connection whenever the server closes one for too many bad messages.
// Prints the mean step period against the ideal for each stretch.
//
//   remote_bench [--program PATH] [--seconds S] [--messages N] [--delay TICKS]

#include "bench/stepstats.h"
#include "tests/support/programrun.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <cstdio>
#include <memory>

namespace {

constexpr int warmUpMs = 3000;
constexpr int pollIntervalMs = 50;

const char *const badMessages[] = {
    "{not json",
    "[1, 2, 3]",
    R"({"set":"effect","value":100000})",
    R"({"set":"delay","value":-5})",
    R"({"key":"self-destruct","down":true})",
    R"({"set":"running","value":"yes"})",
};

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The program being measured, ended when the benchmark gives up.
ProgramRun *measured = nullptr;

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "remote_bench: %s\n", qPrintable(why));
    if (measured)
        measured->terminate();
    std::exit(1);
}

// Runs the event loop until done() or timeoutMs.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

QByteArray pair(int port, const QString &code)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(5000))
        fail(QStringLiteral("cannot connect to the program's page"));
    const QByteArray body = "code=" + code.toLatin1();
    socket.write("POST /pair HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                 + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray answer;
    waitFor([&] {
        answer += socket.readAll();
        return answer.contains("\r\n\r\n");
    }, 5000);
    const QRegularExpressionMatch token = QRegularExpression(QStringLiteral("lumora=([A-Za-z0-9_-]+)")).match(QString::fromLatin1(answer));
    if (!token.hasMatch())
        fail(QStringLiteral("pairing failed: %1").arg(QString::fromLatin1(answer.left(80))));
    return token.captured(1).toLatin1();
}

// Collects the step times from the simulated port's ring.
struct StepWatch
{
    ProgramRun &run;
    std::uint64_t cursor;
    std::vector<std::uint64_t> times;
    std::uint64_t lost = 0;

    explicit StepWatch(ProgramRun &run) : run(run), cursor(run.port().writeCount()) {}
    void poll()
    {
        const dlportio::RegisterWrites batch = run.port().readWrites(cursor);
        lost += batch.lost;
        for (const dlportio::RegisterWrite &write : batch.writes) {
            if (isStepWrite(write.address, write.value))
                times.push_back(write.timeNs);
        }
    }
};

struct Stretch
{
    StepStats steps;
    std::uint64_t lost = 0;
    int messages = 0;
    int connections = 0;
    double seconds = 0;
};

Stretch quietStretch(ProgramRun &run, int seconds, double idealMs)
{
    StepWatch watch(run);
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < seconds * 1000LL) {
        QThread::msleep(pollIntervalMs);
        watch.poll();
    }
    Stretch stretch;
    stretch.steps = stepStats(watch.times, idealMs);
    stretch.lost = watch.lost;
    stretch.seconds = wall.elapsed() / 1000.0;
    return stretch;
}

// Opens a paired page's WebSocket; null when it does not open.
std::unique_ptr<QWebSocket> openPage(int port, const QByteArray &token)
{
    auto page = std::make_unique<QWebSocket>(QStringLiteral("http://127.0.0.1:%1").arg(port));
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    request.setRawHeader("Cookie", "lumora=" + token);
    page->open(request);
    waitFor([&] { return page->state() == QAbstractSocket::ConnectedState
                         || page->state() == QAbstractSocket::UnconnectedState; }, 5000);
    return page->state() == QAbstractSocket::ConnectedState ? std::move(page) : nullptr;
}

Stretch floodStretch(ProgramRun &run, int port, const QByteArray &token, int messages, int seconds, double idealMs)
{
    StepWatch watch(run);
    Stretch stretch;
    QTimer poller;
    QObject::connect(&poller, &QTimer::timeout, [&watch] { watch.poll(); });
    poller.start(pollIntervalMs);

    QElapsedTimer wall;
    wall.start();
    std::unique_ptr<QWebSocket> page;
    int next = 0;
    while (stretch.messages < messages) {
        // The server closes a page that sends too many bad messages: a new one
        // takes its place, once the server has room for it again.
        for (int attempt = 0; !page || page->state() != QAbstractSocket::ConnectedState; ++attempt) {
            if (attempt == 100)
                fail(QStringLiteral("the page's WebSocket did not open again"));
            if (page)
                page->abort();
            page = openPage(port, token);
            if (page)
                ++stretch.connections;
            else
                waitFor([] { return false; }, 50);
        }
        const int kind = next++ % (int(std::size(badMessages)) + 1);
        if (kind == int(std::size(badMessages)))
            page->sendBinaryMessage(QByteArray("\x00\xff\x10", 3));
        else
            page->sendTextMessage(QString::fromLatin1(badMessages[kind]));
        ++stretch.messages;
        QCoreApplication::processEvents();
    }
    page.reset();
    // The stretch lasts at least as long as the quiet one.
    while (wall.elapsed() < seconds * 1000LL)
        QCoreApplication::processEvents(QEventLoop::AllEvents, pollIntervalMs);
    poller.stop();
    watch.poll();
    stretch.steps = stepStats(watch.times, idealMs);
    stretch.lost = watch.lost;
    stretch.seconds = wall.elapsed() / 1000.0;
    return stretch;
}

// A paired page that only watches: the steps, and how many updates a second
// the page gets while the show changes faster than the server sends.
Stretch watchedStretch(ProgramRun &run, int port, const QByteArray &token, int seconds, double idealMs)
{
    Stretch stretch;
    const std::unique_ptr<QWebSocket> page = openPage(port, token);
    if (!page)
        fail(QStringLiteral("the watching page's WebSocket did not open"));
    stretch.connections = 1;
    waitFor([] { return false; }, 500);  // past the first message, the whole state
    QObject::connect(page.get(), &QWebSocket::textMessageReceived, [&stretch] { ++stretch.messages; });
    StepWatch watch(run);
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < seconds * 1000LL) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, pollIntervalMs);
        watch.poll();
    }
    stretch.seconds = wall.elapsed() / 1000.0;
    stretch.steps = stepStats(watch.times, idealMs);
    stretch.lost = watch.lost;
    return stretch;
}

void printStretch(const char *name, const Stretch &stretch)
{
    std::printf("%-8s %8zu %9.5f %8.3f %8.3f %8.3f %9d %6d %8.1f\n", name, stretch.steps.periods, stretch.steps.meanRatio,
                stretch.steps.p50ErrorMs, stretch.steps.p99ErrorMs, stretch.steps.maxErrorMs, stretch.messages,
                stretch.connections, stretch.seconds);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The show's step timing during a flood of bad remote-control messages."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("program"), QStringLiteral("The lumora program."), QStringLiteral("PATH"),
                      QCoreApplication::applicationDirPath() + QStringLiteral("/lumora")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Length of each stretch (default 20)."),
                      QStringLiteral("S"), QStringLiteral("20")});
    parser.addOption({QStringLiteral("messages"), QStringLiteral("Bad messages in the flood (default 10000)."),
                      QStringLiteral("N"), QStringLiteral("10000")});
    parser.addOption({QStringLiteral("delay"), QStringLiteral("The show's delay in ticks (default 2: a step every 30 ms)."),
                      QStringLiteral("TICKS"), QStringLiteral("2")});
    parser.process(app);
    const int seconds = parser.value(QStringLiteral("seconds")).toInt();
    const int messages = parser.value(QStringLiteral("messages")).toInt();
    const int delay = parser.value(QStringLiteral("delay")).toInt();
    const double idealMs = (delay + 1) * 10.0;

    ProgramRun run(ProgramRun::Output::ErrorsOnly);
    if (!run.setUpError().isEmpty())
        fail(run.setUpError());
    measured = &run;
    const int port = freePort();
    if (!run.prepareSettings({{QStringLiteral("Delay"), delay}}))
        fail(QStringLiteral("could not write the settings store"));
    const QString out = run.directory() + QStringLiteral("/stdout.txt");
    run.setStandardOutputFile(out);
    const QString problem = run.start(parser.value(QStringLiteral("program")), QString(),
                                      {QStringLiteral("--remote=127.0.0.1:%1").arg(port)});
    if (!problem.isEmpty())
        fail(problem);
    QString code;
    waitFor([&] {
        QFile printed(out);
        printed.open(QIODevice::ReadOnly);
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("pairing code: ([0-9]{6})")).match(QString::fromUtf8(printed.readAll()));
        code = match.captured(1);
        return match.hasMatch();
    }, 10000);
    if (code.isEmpty())
        fail(QStringLiteral("the program printed no pairing code"));
    const QByteArray token = pair(port, code);
    QThread::msleep(warmUpMs);

    const Stretch quiet = quietStretch(run, seconds, idealMs);
    const Stretch watched = watchedStretch(run, port, token, seconds, idealMs);
    const Stretch flood = floodStretch(run, port, token, messages, seconds, idealMs);
    const QString ended = run.terminate();
    measured = nullptr;

    std::printf("ideal step %.0f ms\n", idealMs);
    std::printf("%-8s %8s %9s %8s %8s %8s %9s %6s %8s\n", "stretch", "steps", "ratio", "p50 ms", "p99 ms", "max ms",
                "messages", "conns", "seconds");
    printStretch("quiet", quiet);
    printStretch("watched", watched);
    printStretch("flood", flood);
    const double difference = flood.steps.meanRatio - quiet.steps.meanRatio;
    std::printf("RESULT remote_flood messages=%d ratio_quiet=%.5f ratio_flood=%.5f difference=%+.5f goal=0.001 %s\n",
                flood.messages, quiet.steps.meanRatio, flood.steps.meanRatio, difference,
                std::abs(flood.steps.meanRatio - 1.0) <= 0.001 ? "met" : "missed");
    const double updatesPerSecond = watched.messages / watched.seconds;
    std::printf("RESULT remote_updates per_second=%.1f steps_per_second=%.1f goal=20 %s\n", updatesPerSecond,
                watched.steps.periods / watched.seconds, updatesPerSecond >= 20 ? "met" : "missed");
    if (quiet.lost || watched.lost || flood.lost)
        fail(QStringLiteral("%1 ring entries lost: the figures miss steps").arg(quiet.lost + watched.lost + flood.lost));
    if (!ended.isEmpty())
        fail(ended);
    return 0;
}
