#pragma once

// A private X server (Xvfb) for the benchmark cases that show the window, and
// what a window manager does when the operator minimizes a window.

#include <QProcess>
#include <QTemporaryDir>
#include <QString>

class XServer
{
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // Starts Xvfb on a display number that it picks itself (-displayfd), so
    // that servers of other users of the machine are never in the way, and a
    // session bus beside it, as a desktop session has one: without it, Qt's
    // accessibility bridge makes libdbus try to start a bus while the first
    // window is built, which no desktop user waits for. Empty when both run,
    // else why not.
    QString start();
    // ":N"
    QString display() const { return displayName; }
    qint64 processId() const { return process.processId(); }
    // For DBUS_SESSION_BUS_ADDRESS; a socket with a path, so that a program
    // in a network namespace of its own reaches it too.
    QString sessionBusAddress() const { return busAddress; }

private:
    QString startSessionBus();
    QString startAccessibilityBus();

    QProcess process;
    QProcess bus;
    QTemporaryDir busDir;
    QString displayName;
    QString busAddress;
};

// Minimizes every mapped top-level window of process pid on display the way
// an ICCCM window manager does: WM_STATE becomes Iconic and the window is
// unmapped. (The server runs no window manager, so nobody else would.)
// Answers how many windows it minimized; error says why when none.
int minimizeWindowsOf(const QString &display, qint64 pid, QString *error);
