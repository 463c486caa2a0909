#include "bench/xserver.h"

#include "bench/helperprocesses.h"

#include <QElapsedTimer>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int startTimeoutMs = 20000;
// The descriptor on which Xvfb writes its display number.
constexpr int displayFd = 3;
// ICCCM 4.1.3.1
constexpr std::uint32_t iconicState = 3;

// Reads one line from fd within timeoutMs; empty on timeout or end.
QByteArray readLine(int fd, int timeoutMs)
{
    QByteArray line;
    pollfd wait{fd, POLLIN, 0};
    while (!line.endsWith('\n') && poll(&wait, 1, timeoutMs) > 0) {
        char c = 0;
        if (read(fd, &c, 1) != 1)
            break;
        line.append(c);
    }
    return line.endsWith('\n') ? line.trimmed() : QByteArray();
}

struct XcbReplyDeleter
{
    void operator()(void *reply) const { std::free(reply); }
};
template<typename T>
using XcbReply = std::unique_ptr<T, XcbReplyDeleter>;

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool isViewable(xcb_connection_t *connection, xcb_window_t window)
{
    const XcbReply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// _NET_WM_PID of a window, or 0.
std::uint32_t windowPid(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t pidAtom)
{
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
}

}

XServer::~XServer()
{
    endProcess(bus);
    endProcess(process);
}

QString XServer::start()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return QStringLiteral("no Xvfb on the path (Debian package xvfb)");

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return QStringLiteral("no pipe for Xvfb's display number");
    const int writeEnd = pipeFds[1];
    process.setChildProcessModifier([writeEnd] {
        if (writeEnd == displayFd)
            fcntl(displayFd, F_SETFD, 0);
        else
            dup2(writeEnd, displayFd);
    });
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(xvfb, {QStringLiteral("-displayfd"), QString::number(displayFd), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    const bool started = process.waitForStarted(startTimeoutMs);
    close(writeEnd);
    const QByteArray number = started ? readLine(pipeFds[0], startTimeoutMs) : QByteArray();
    close(pipeFds[0]);
    if (!started)
        return QStringLiteral("Xvfb did not start: %1").arg(process.errorString());
    if (number.isEmpty())
        return QStringLiteral("Xvfb gave no display number within %1 ms").arg(startTimeoutMs);
    displayName = QLatin1Char(':') + QString::fromLatin1(number);
    return startSessionBus();
}

QString XServer::startSessionBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return QStringLiteral("no dbus-daemon on the path (Debian package dbus)");
    if (!busDir.isValid())
        return QStringLiteral("no temporary directory for the session bus");
    // Its notes on each activation would fill the tables.
    bus.setStandardErrorFile(QProcess::nullDevice());
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                       QStringLiteral("--address=unix:dir=") + busDir.path()});
    if (!bus.waitForStarted(startTimeoutMs))
        return QStringLiteral("dbus-daemon did not start: %1").arg(bus.errorString());
    QElapsedTimer waited;
    waited.start();
    while (!bus.canReadLine() && !waited.hasExpired(startTimeoutMs) && bus.state() == QProcess::Running)
        bus.waitForReadyRead(100);
    busAddress = QString::fromLocal8Bit(bus.readLine().trimmed());
    if (busAddress.isEmpty())
        return QStringLiteral("dbus-daemon gave no address within %1 ms").arg(startTimeoutMs);
    return startAccessibilityBus();
}

// A desktop session has its accessibility bus running before any program
// starts; Qt asks the session bus for it while the first window is built.
// Started here, its start-up is not counted to the program's.
QString XServer::startAccessibilityBus()
{
    const QString send = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (send.isEmpty())
        return QStringLiteral("no dbus-send on the path (Debian package dbus-bin)");
    QProcess ask;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    ask.setProcessEnvironment(environment);
    ask.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ask.setStandardOutputFile(QProcess::nullDevice());
    ask.start(send, {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
                     QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus.GetAddress")});
    if (!ask.waitForFinished(startTimeoutMs) || ask.exitCode() != 0)
        return QStringLiteral("the session bus could not start the accessibility bus (Debian package at-spi2-core)");
    return QString();
}

int minimizeWindowsOf(const QString &display, qint64 pid, QString *error)
{
    xcb_connection_t *connection = xcb_connect(display.toLatin1().constData(), nullptr);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> closer(connection, xcb_disconnect);
    if (xcb_connection_has_error(connection)) {
        *error = QStringLiteral("cannot connect to X display %1").arg(display);
        return 0;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t pidAtom = internAtom(connection, "_NET_WM_PID");
    const xcb_atom_t wmState = internAtom(connection, "WM_STATE");

    const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) {
        *error = QStringLiteral("cannot list the windows of display %1").arg(display);
        return 0;
    }
    const xcb_window_t *windows = xcb_query_tree_children(tree.get());
    int minimized = 0;
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t window = windows[i];
        if (!isViewable(connection, window) || windowPid(connection, window, pidAtom) != std::uint32_t(pid))
            continue;
        const std::uint32_t state[2] = {iconicState, XCB_WINDOW_NONE};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2, state);
        xcb_unmap_window(connection, window);
        ++minimized;
    }
    xcb_flush(connection);
    if (minimized == 0)
        *error = QStringLiteral("no mapped window of process %1 on display %2").arg(pid).arg(display);
    return minimized;
}
