#pragma once

// An X server of a test's own (Xvfb), and xdotool on it: to find the windows
// of a program started on it and to type into them.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class XDisplay
{
public:
    static constexpr int windowTimeoutMs = 15000;

    ~XDisplay();

    // Empty once the server runs, else why not.
    QString start();
    // ":N"
    QString display() const { return name; }

    // xdotool with these arguments: its output, and whether it did its work.
    QString xdotool(const QStringList &arguments, bool *ok) const;
    // The first visible window of process pid whose title matches the
    // regular expression title, once there is one.
    QString window(qint64 pid, const QString &title, QString *why) const;
    int visibleWindows(qint64 pid) const;
    // Gives window the keyboard and types keys, one xdotool key argument each.
    QString type(const QString &window, const QStringList &keys) const;

private:
    QProcess server;
    QString name;
    QProcessEnvironment environment;
};

// An X display number that no server on this machine serves: no lock file,
// no socket in /tmp/.X11-unix, none in the abstract namespace.
int unservedDisplayNumber();
