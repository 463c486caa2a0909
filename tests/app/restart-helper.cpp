// Two generations of a program that restarts itself the way Lumora does. The
// first holds the single-instance lock and a "port" (a file it keeps locked
// for its whole life, as the driver library keeps a port), starts itself
// again, and lingers a little before it ends. The second writes down what it
// found once it was allowed to start: whether it got the lock and the port,
// whether the first had ended, and its arguments.
//
// restart-helper <directory> [arguments passed on unchanged...]

#include "app/programrestart.h"
#include "app/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Long enough that a second generation that did not wait would find the lock
// and the port still held.
constexpr unsigned lingerMs = 700;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gone, or ended and not yet reaped by the test that started it.
bool hasEnded(pid_t pid)
{
    if (kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int nameEnd = stat.lastIndexOf(')');
    return nameEnd > 0 && stat.mid(nameEnd + 2, 1) == "Z";
}

} // namespace

int main(int argc, char *argv[])
{
    const bool waited = waitForProgramBeforeRestart(10000);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCoreApplication app(argc, argv);
    if (arguments.isEmpty())
        return 2;
    const QDir dir(arguments.first());
    const QString firstPidFile = dir.filePath(QStringLiteral("first.pid"));

    SingleInstance instance(dir.filePath(QStringLiteral("settings.conf")), dir.path());
    const SingleInstance::Claim claim = instance.claim();
    const QByteArray portPath = QFile::encodeName(dir.filePath(QStringLiteral("port")));
    const int port = open(portPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const bool gotPort = port >= 0 && flock(port, LOCK_EX | LOCK_NB) == 0;

    if (!QFile::exists(firstPidFile)) {
        if (claim != SingleInstance::Claim::First || !gotPort)
            return 3;
        QSaveFile pid(firstPidFile);
        if (!pid.open(QIODevice::WriteOnly))
            return 4;
        pid.write(QByteArray::number(qint64(getpid())));
        if (!pid.commit())
            return 4;
        const QString problem = startProgramAgain(QCoreApplication::applicationFilePath(), arguments);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "restart-helper: %s\n", qPrintable(problem));
            return 5;
        }
        QThread::msleep(lingerMs);
        return 0;
    }

    const pid_t first = pid_t(readFile(firstPidFile).toLongLong());
    const bool firstEnded = first > 0 && hasEnded(first);
    QSaveFile result(dir.filePath(QStringLiteral("result")));
    if (!result.open(QIODevice::WriteOnly))
        return 4;
    result.write("waited=" + QByteArray(waited ? "1" : "0") + "\n");
    result.write("claim=" + QByteArray(claim == SingleInstance::Claim::First ? "first" : "refused") + "\n");
    result.write("port=" + QByteArray(gotPort ? "free" : "held") + "\n");
    result.write("first=" + QByteArray(firstEnded ? "ended" : "alive") + "\n");
    result.write("variable=" + qgetenv(restartWaitVariable) + "\n");
    result.write("arguments=" + arguments.join(QLatin1Char('|')).toUtf8() + "\n");
    return result.commit() ? 0 : 4;
}
