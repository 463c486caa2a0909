// lumora-port watch on a pseudo-terminal, as a person at a terminal meets it:
// the keys 1-5 press the simulated port's front-panel keys (a tap in a plain
// terminal, held until released with the kitty keyboard protocol, the long
// press with Shift), and every way out lets go of the key and gives the
// terminal back as it was.

#include "port/simport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

const QByteArray kittyQuery("\x1b[?u");
const QByteArray kittyPush("\x1b[>11u");
const QByteArray kittyPop("\x1b[<u");
const QByteArray cursorShown("\x1b[?25h");

enum class Terminal { Plain, Kitty };

// lumora-port watch with a pseudo-terminal as its controlling terminal.
class PtyTool
{
public:
    ~PtyTool()
    {
        if (leader > 0) {
            ::kill(pid, SIGKILL);
            ::kill(leader, SIGKILL);
            waitpid(leader, nullptr, 0);
        }
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }

    // Empty, or what failed.
    QString start(const QStringList &arguments)
    {
        winsize size{40, 120, 0, 0};
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0)
            return QStringLiteral("openpty: %1").arg(qt_error_string(errno));
        tcgetattr(slave, &initial);
        QList<QByteArray> args{QByteArray(LUMORA_PORT_TOOL)};
        for (const QString &argument : arguments)
            args << argument.toLocal8Bit();
        std::vector<char *> argv;
        for (QByteArray &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        // As a shell runs a job: a session leader that owns the terminal, the
        // tool in a process group of its own in the terminal's foreground, so
        // that its group is not orphaned and Ctrl+Z can stop it.
        int pidPipe[2];
        if (pipe(pidPipe) != 0)
            return QStringLiteral("pipe: %1").arg(qt_error_string(errno));
        leader = fork();
        if (leader < 0)
            return QStringLiteral("fork: %1").arg(qt_error_string(errno));
        if (leader == 0) {
            // The test framework's handlers would report the hangup as a crash of the test.
            for (int signalNumber : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE})
                signal(signalNumber, SIG_DFL);
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            const pid_t job = fork();
            if (job == 0) {
                ::close(pidPipe[0]);
                ::close(pidPipe[1]);
                // In the foreground before the tool looks at its terminal.
                signal(SIGTTOU, SIG_IGN);
                setpgid(0, 0);
                tcsetpgrp(slave, getpid());
                signal(SIGTTOU, SIG_DFL);
                dup2(slave, 0);
                dup2(slave, 1);
                dup2(slave, 2);
                ::close(master);
                ::close(slave);
                execv(argv[0], argv.data());
                _exit(127);
            }
            // Only the test holds the master side, so that closing it hangs up.
            ::close(master);
            ::close(pidPipe[0]);
            setpgid(job, job);
            tcsetpgrp(slave, job);
            // The test waits for this pid; without it, it fails on its own.
            if (::write(pidPipe[1], &job, sizeof job) != sizeof job)
                _exit(127);
            int status = 0;
            while (waitpid(job, &status, 0) == job && !WIFEXITED(status) && !WIFSIGNALED(status)) {
            }
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
        ::close(pidPipe[1]);
        const bool told = ::read(pidPipe[0], &pid, sizeof pid) == sizeof pid;
        ::close(pidPipe[0]);
        if (!told)
            return QStringLiteral("the session leader did not start the tool");
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        return {};
    }

    // Whether the tool is stopped (Ctrl+Z).
    bool isStopped() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) == "T";
    }

    // Reads what the tool wrote, until done(output) or timeoutMs.
    bool readUntil(const std::function<bool(const QByteArray &)> &done, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done(output)) {
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0)
                return false;
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, int(qMin<qint64>(left, 50))) > 0)
                readAvailable();
        }
        return true;
    }
    bool readUntilContains(const QByteArray &text, int timeoutMs)
    {
        const qsizetype from = output.size();
        return readUntil([&](const QByteArray &out) { return out.indexOf(text, from) >= 0; }, timeoutMs);
    }
    void readAvailable()
    {
        char bytes[4096];
        ssize_t count;
        while ((count = ::read(master, bytes, sizeof bytes)) > 0)
            output.append(bytes, count);
    }

    // Answers the tool's question about the keyboard protocol as such a terminal would.
    bool answerQuery(Terminal terminal)
    {
        if (!readUntilContains(kittyQuery, 5000))
            return false;
        if (terminal == Terminal::Kitty)
            type("\x1b[?0u");
        type("\x1b[?62;22c");
        return readUntilContains("pressing", 5000);
    }

    void type(const QByteArray &bytes) { QCOMPARE_EQ(::write(master, bytes.constData(), bytes.size()), bytes.size()); }

    // The exit status, or -1 when it has not ended within timeoutMs.
    int waitForExit(int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            readAvailable();
            int status = 0;
            if (waitpid(leader, &status, WNOHANG) == leader) {
                leader = -1;
                readAvailable();
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            QThread::msleep(10);
        }
        return -1;
    }

    termios now() const
    {
        termios current{};
        tcgetattr(slave, &current);
        return current;
    }

    pid_t leader = -1;  // the session leader, whose exit status is the tool's
    pid_t pid = -1;     // the tool
    int master = -1;
    int slave = -1;  // kept open here to read the terminal's modes after the tool has gone
    termios initial{};
    QByteArray output;
};

constexpr tcflag_t keyModes = ICANON | ECHO | ISIG;

} // namespace

Q_DECLARE_METATYPE(Terminal)

class WatchTerminalTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keysPressTheFrontPanelKeys_data();
    void keysPressTheFrontPanelKeys();
    void everyWayOutGivesTheTerminalBack_data();
    void everyWayOutGivesTheTerminalBack();
    void hangupLetsGoOfTheKey();
    void suspendGivesTheTerminalBackAndTakesItAgain();

private:
    QStringList watchArguments() const { return {QStringLiteral("watch"), QStringLiteral("--port"), "sim:" + simFile}; }
    // How long the port's status showed code from when it first did, or -1
    // when it never did within timeoutMs.
    qint64 heldFor(unsigned char code, PtyTool &tool, int timeoutMs);
    bool waitForStatus(unsigned char code, PtyTool &tool, int timeoutMs);

    QTemporaryDir dir;
    QString simFile;
    std::unique_ptr<dlportio::SimPort> sim;
};

void WatchTerminalTest::initTestCase()
{
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    simFile = dir.filePath(QStringLiteral("port.sim"));
    dlportio::SimPort::Opened opened = dlportio::SimPort::open(simFile.toStdString());
    QVERIFY2(opened.port, opened.error.c_str());
    sim = std::move(opened.port);
}

bool WatchTerminalTest::waitForStatus(unsigned char code, PtyTool &tool, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (sim->status() != code) {
        if (clock.elapsed() > timeoutMs)
            return false;
        tool.readAvailable();  // a terminal that is not read stops the tool's drawing
        QThread::msleep(2);
    }
    return true;
}

qint64 WatchTerminalTest::heldFor(unsigned char code, PtyTool &tool, int timeoutMs)
{
    if (!waitForStatus(code, tool, 2000))
        return -1;
    QElapsedTimer held;
    held.start();
    while (sim->status() == code && held.elapsed() < timeoutMs) {
        tool.readAvailable();
        QThread::msleep(2);
    }
    return held.elapsed();
}

void WatchTerminalTest::keysPressTheFrontPanelKeys_data()
{
    QTest::addColumn<Terminal>("terminal");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArray>("released");  // typed after releaseAfterMs (kitty); empty: none
    QTest::addColumn<int>("releaseAfterMs");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("minHeldMs");
    QTest::addColumn<int>("maxHeldMs");

    QTest::newRow("plain 1: reverse, a tap") << Terminal::Plain << QByteArray("1") << QByteArray() << 0 << 63
                                             << "reverse (tap" << 100 << 600;
    QTest::newRow("plain ! (Shift+1): reverse, the long press") << Terminal::Plain << QByteArray("!") << QByteArray()
                                                                << 0 << 63 << "reverse (long press" << 1900 << 2600;
    QTest::newRow("plain \" (Shift+2, Russian layout): delay-up, the long press")
        << Terminal::Plain << QByteArray("\"") << QByteArray() << 0 << 95 << "delay-up (long press" << 1900 << 2600;
    QTest::newRow("kitty 3 held 800 ms: delay-reset, until released")
        << Terminal::Kitty << QByteArray("\x1b[51u") << QByteArray("\x1b[51;1:3u") << 800 << 111
        << "delay-reset (until released" << 700 << 1300;
    QTest::newRow("kitty Shift+5 let go at once: effect, the long press")
        << Terminal::Kitty << QByteArray("\x1b[53;2u") << QByteArray("\x1b[53;2:3u") << 0 << 255
        << "effect (long press" << 1900 << 2600;
}

void WatchTerminalTest::keysPressTheFrontPanelKeys()
{
    QFETCH(Terminal, terminal);
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, released);
    QFETCH(int, releaseAfterMs);
    QFETCH(int, code);
    QFETCH(QString, shown);
    QFETCH(int, minHeldMs);
    QFETCH(int, maxHeldMs);

    PtyTool tool;
    QCOMPARE(tool.start(watchArguments()), QString());
    QVERIFY2(tool.answerQuery(terminal), tool.output.constData());
    QCOMPARE(tool.output.contains(kittyPush), terminal == Terminal::Kitty);
    QCOMPARE(sim->status(), dlportio::statusNoKey);

    tool.type(typed);
    QVERIFY2(waitForStatus(code, tool, 2000), "the key never reached the port");
    QElapsedTimer held;
    held.start();
    QVERIFY2(tool.readUntilContains(shown.toUtf8(), 2000), tool.output.right(600).constData());
    if (!released.isEmpty()) {
        while (held.elapsed() < releaseAfterMs) {
            QCOMPARE(sim->status(), code);
            tool.readAvailable();
            QThread::msleep(5);
        }
        tool.type(released);
    }
    const qint64 heldMs = held.elapsed() + heldFor(code, tool, 5000);
    QVERIFY2(heldMs >= minHeldMs && heldMs <= maxHeldMs, qPrintable(QStringLiteral("held %1 ms").arg(heldMs)));
    QCOMPARE(sim->status(), dlportio::statusNoKey);
    QVERIFY2(tool.readUntilContains("pressing       none", 2000), tool.output.right(600).constData());

    ::kill(tool.pid, SIGTERM);
    QCOMPARE(tool.waitForExit(5000), 0);
}

void WatchTerminalTest::everyWayOutGivesTheTerminalBack_data()
{
    QTest::addColumn<Terminal>("terminal");
    QTest::addColumn<int>("signalNumber");  // 0: typed instead
    QTest::addColumn<QByteArray>("typed");

    QTest::newRow("plain, Ctrl+C typed") << Terminal::Plain << 0 << QByteArray("\x03");
    QTest::newRow("plain, q") << Terminal::Plain << 0 << QByteArray("q");
    QTest::newRow("plain, SIGTERM") << Terminal::Plain << SIGTERM << QByteArray();
    QTest::newRow("kitty, Ctrl+C typed") << Terminal::Kitty << 0 << QByteArray("\x1b[99;5u");
    QTest::newRow("kitty, SIGINT") << Terminal::Kitty << SIGINT << QByteArray();
    QTest::newRow("kitty, SIGTERM") << Terminal::Kitty << SIGTERM << QByteArray();
    QTest::newRow("kitty, SIGHUP") << Terminal::Kitty << SIGHUP << QByteArray();
    QTest::newRow("kitty, SIGQUIT") << Terminal::Kitty << SIGQUIT << QByteArray();
}

void WatchTerminalTest::everyWayOutGivesTheTerminalBack()
{
    QFETCH(Terminal, terminal);
    QFETCH(int, signalNumber);
    QFETCH(QByteArray, typed);

    PtyTool tool;
    QCOMPARE(tool.start(watchArguments()), QString());
    QVERIFY2(tool.answerQuery(terminal), tool.output.constData());
    QVERIFY((tool.now().c_lflag & (ICANON | ECHO)) == 0);

    // A key held at the moment of leaving: a long press lasts long enough.
    tool.type(terminal == Terminal::Kitty ? QByteArray("\x1b[52;2u") : QByteArray("$"));
    QVERIFY(waitForStatus(119, tool, 2000));

    if (signalNumber != 0)
        ::kill(tool.pid, signalNumber);
    else
        tool.type(typed);
    QCOMPARE(tool.waitForExit(3000), 0);
    QCOMPARE(sim->status(), dlportio::statusNoKey);
    QCOMPARE(tool.now().c_lflag & keyModes, tool.initial.c_lflag & keyModes);
    if (terminal == Terminal::Kitty)
        QVERIFY2(tool.output.lastIndexOf(kittyPop) > tool.output.lastIndexOf(kittyPush), "the kitty flags stayed on");
    QVERIFY2(tool.output.endsWith(cursorShown), tool.output.right(200).constData());
}

void WatchTerminalTest::hangupLetsGoOfTheKey()
{
    PtyTool tool;
    QCOMPARE(tool.start(watchArguments()), QString());
    QVERIFY(tool.answerQuery(Terminal::Kitty));
    tool.type("\x1b[53u");
    QVERIFY(waitForStatus(255, tool, 2000));
    // The terminal window closed: its master side goes away.
    ::close(tool.master);
    tool.master = -1;
    const pid_t toolPid = tool.pid;
    const auto ended = [toolPid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(toolPid));
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
    };
    QTRY_VERIFY2_WITH_TIMEOUT(ended(), "lumora-port did not end when its terminal went away", 3000);
    QCOMPARE(sim->status(), dlportio::statusNoKey);
}

void WatchTerminalTest::suspendGivesTheTerminalBackAndTakesItAgain()
{
    PtyTool tool;
    QCOMPARE(tool.start(watchArguments()), QString());
    QVERIFY(tool.answerQuery(Terminal::Plain));
    tool.type("%");
    QVERIFY(waitForStatus(255, tool, 2000));

    tool.type("\x1a");  // Ctrl+Z
    QTRY_VERIFY2_WITH_TIMEOUT(tool.isStopped(), "lumora-port did not stop on Ctrl+Z", 3000);
    QCOMPARE(sim->status(), dlportio::statusNoKey);
    QCOMPARE(tool.now().c_lflag & keyModes, tool.initial.c_lflag & keyModes);

    ::kill(tool.pid, SIGCONT);
    QVERIFY2(tool.readUntil([](const QByteArray &out) { return out.count("pressing") > 1 && out.endsWith("\n"); },
                            3000),
             "no picture after the continue");
    tool.readUntilContains("pressing", 2000);
    QVERIFY((tool.now().c_lflag & (ICANON | ECHO)) == 0);
    tool.type("4");
    QVERIFY2(waitForStatus(119, tool, 2000), "the keys did not work after the continue");

    ::kill(tool.pid, SIGTERM);
    QCOMPARE(tool.waitForExit(3000), 0);
    QCOMPARE(sim->status(), dlportio::statusNoKey);
}

QTEST_GUILESS_MAIN(WatchTerminalTest)
#include "tst_watchterminal.moc"
