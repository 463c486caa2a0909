#include "app/programrestart.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The standard streams are never the pipe, whatever the variable says.
constexpr int firstPossibleFd = 3;

// The fd the variable names when it is the reading end of a pipe, else -1:
// a stray value must not make the program read some other file.
int inheritedPipe()
{
    bool ok = false;
    const int fd = qEnvironmentVariableIntValue(restartWaitVariable, &ok);
    if (!ok || fd < firstPossibleFd)
        return -1;
    struct stat info{};
    if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))
        return -1;
    return fd;
}

// A descriptor that becomes readable when the process the variable names has
// ended, or -1 when there is none to wait for.
int endOfNamedProcess()
{
    bool ok = false;
    const qint64 pid = qEnvironmentVariableIntValue(restartWaitPidVariable, &ok);
    if (!ok || pid <= 1)
        return -1;
    return int(syscall(SYS_pidfd_open, pid_t(pid), 0));
}

// Waits until fd is readable or the deadline; false when the deadline came first.
bool waitReadable(int fd, const QDeadlineTimer &deadline)
{
    while (!deadline.hasExpired()) {
        pollfd wait{fd, POLLIN, 0};
        const int ready = poll(&wait, 1, int(deadline.remainingTime()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

} // namespace

QString startProgramAgain(const QString &program, const QStringList &arguments)
{
    // The writing end closes on exec, so that no program this one starts
    // later keeps it open past this one's end; the reading end goes to the
    // new program.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const int readEnd = ends[0];
    const int writeEnd = ends[1];
    if (fcntl(readEnd, F_SETFD, 0) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        close(readEnd);
        close(writeEnd);
        return why;
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(restartWaitVariable), QString::number(readEnd));
    environment.insert(QString::fromLatin1(restartWaitPidVariable), QString::number(getpid()));
    process.setProcessEnvironment(environment);
    const bool started = process.startDetached();
    close(readEnd);
    if (!started) {
        close(writeEnd);
        return process.errorString();
    }
    // writeEnd stays open on purpose: the kernel closes it when this process
    // ends, which is what the new program waits for.
    return QString();
}

bool waitForProgramBeforeRestart(int timeoutMs)
{
    const int fd = inheritedPipe();
    // Opened while the pipe still shows the old program alive, so that the
    // number cannot yet belong to another process.
    const int processEnd = fd >= 0 ? endOfNamedProcess() : -1;
    qunsetenv(restartWaitVariable);  // not for the programs this one starts
    qunsetenv(restartWaitPidVariable);
    if (fd < 0)
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    bool ended = false;
    while (!ended && waitReadable(fd, deadline)) {
        char byte;
        const ssize_t got = read(fd, &byte, 1);
        ended = got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN);
    }
    close(fd);
    // The pipe's end is closed with the old program's other files, in no set
    // order: its lock on the port may still be held for a moment. The process
    // counts as ended once all of its files are closed.
    if (processEnd >= 0) {
        ended = ended && waitReadable(processEnd, deadline);
        close(processEnd);
    }
    return ended;
}
