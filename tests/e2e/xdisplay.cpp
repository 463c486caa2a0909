/*
 * Runs a private Xvfb server and drives it with one short-lived xdotool process per request. The
 * start call must succeed first, since it stores the display name and the environment that each
 * later xdotool run gets. Failures travel back as text, so a test can compare an answer with the
 * empty string and show the reason. The search for an unserved display number stands apart and
 * starts nothing.
 */
#include "tests/e2e/xdisplay.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A program that must end within timeoutMs: its standard output, or why not.
QString runTool(const QStringList &command, const QProcessEnvironment &environment, bool *ok)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(command.first(), command.mid(1));
    *ok = false;
    // False also when the program could not be started. A synchronous xdotool search can wait
    // without end, so this timeout bounds it.
    if (!tool.waitForFinished(XDisplay::windowTimeoutMs)) {
        tool.kill();
        tool.waitForFinished();
        return command.join(QLatin1Char(' ')) + QStringLiteral(": ") + tool.errorString();
    }
    const QString out = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    // An exit code means something only after a normal exit, so a crash is checked first.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return command.join(QLatin1Char(' ')) + QStringLiteral(" failed: ") + QString::fromUtf8(tool.readAllStandardError());
    *ok = true;
    return out;
}

} // namespace

QString XDisplay::start()
{
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                         QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp")});
    if (!server.waitForStarted(10000))
        return QStringLiteral("Xvfb (package xvfb) is needed: ") + server.errorString();
    if (!server.waitForReadyRead(15000))
        return QStringLiteral("Xvfb did not say its display");
    // Xvfb picks a free number and writes it to descriptor 1 once it accepts clients: "99" and a
    // newline become ":99".
    name = QLatin1Char(':') + QString::fromUtf8(server.readAllStandardOutput()).trimmed();
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), name);
    return {};
}

XDisplay::~XDisplay()
{
    // A polite end lets Xvfb remove its lock file and socket, which a kill would leave behind.
    server.terminate();
    server.waitForFinished(10000);
}

QString XDisplay::xdotool(const QStringList &arguments, bool *ok) const
{
    return runTool(QStringList{QStringLiteral("xdotool")} + arguments, environment, ok);
}

QString XDisplay::window(qint64 pid, const QString &title, QString *why) const
{
    bool ok = false;
    // With --all a window must match both pid and title, not just one.
    const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"),
                                   QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid),
                                   QStringLiteral("--name"), title},
                                  &ok);
    if (!ok)
        *why = QStringLiteral("no window \"%1\": %2").arg(title, found);
    // Several matches come one per line: "123\n456" gives "123".
    return ok ? found.section(QLatin1Char('\n'), 0, 0) : QString();
}

int XDisplay::visibleWindows(qint64 pid) const
{
    bool ok = false;
    const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                   QString::number(pid)},
                                  &ok);
    // No waiting here: the count is of this moment, and a failed search counts as 0.
    return ok ? int(found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) : 0;
}

QString XDisplay::type(const QString &window, const QStringList &keys) const
{
    bool ok = false;
    // Keys are sent only after the focus has arrived; the first step to fail supplies the answer.
    QString answer = xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, &ok);
    if (ok)
        answer = xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--window"), window} + keys, &ok);
    return ok ? QString() : answer;
}

int unservedDisplayNumber()
{
    QFile unixSockets(QStringLiteral("/proc/net/unix"));
    const QByteArray sockets = unixSockets.open(QIODevice::ReadOnly) ? unixSockets.readAll() : QByteArray();
    for (int number = 99;; ++number) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        // The newline ends the match, so a socket X990 does not make 99 look taken.
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) && !QFileInfo::exists(socket)
            && !sockets.contains(socket.toUtf8() + '\n'))
            return number;
    }
}
