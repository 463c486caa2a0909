#pragma once

// A private X server (Xvfb) for the benchmark cases that show the window, and
// what a window manager does when the operator minimizes a window.

#include <QProcess>
#include <QString>

class XServer
{
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // Starts Xvfb on a display number that it picks itself (-displayfd), so
    // that servers of other users of the machine are never in the way. Empty
    // when it runs, else why not.
    QString start();
    // ":N"
    QString display() const { return displayName; }
    qint64 processId() const { return process.processId(); }

private:
    QProcess process;
    QString displayName;
};

// Minimizes every mapped top-level window of process pid on display the way
// an ICCCM window manager does: WM_STATE becomes Iconic and the window is
// unmapped. (The server runs no window manager, so nobody else would.)
// Answers how many windows it minimized; error says why when none.
int minimizeWindowsOf(const QString &display, qint64 pid, QString *error);
