#pragma once

// flock(1) holding a file's lock while its command runs, as any program may:
// a holder that the library must not wait for.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// "flock FILE sleep 30", ended with its sleep when the test is over.
struct FlockHolder
{
    QProcess process;

    // Started, and holding the lock.
    bool start(const QString &file)
    {
        process.start("flock", {file, "sleep", "30"});
        if (!process.waitForStarted(5000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            if (isLocked(file))
                return true;
            QTest::qWait(10);
        }
        return false;
    }

    ~FlockHolder()
    {
        // Its sleep first: it would keep the lock's file open after flock has gone.
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(process.processId()));
        if (children.open(QIODevice::ReadOnly)) {
            for (const QByteArray &child : children.readAll().split(' ')) {
                if (child.trimmed().toInt() > 0)
                    ::kill(pid_t(child.trimmed().toInt()), SIGKILL);
            }
        }
        process.kill();
        process.waitForFinished();
    }

    static bool isLocked(const QString &file)
    {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        const bool locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0)
            ::close(fd);
        return locked;
    }
};
