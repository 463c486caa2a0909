#include "tests/e2e/lumorarun.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

QString LumoraRun::start(const QString &program, const QString &portSetting, const QStringList &arguments)
{
    return ProgramRun::start(program.isEmpty() ? QStringLiteral(LUMORA_PROGRAM) : program, portSetting, arguments);
}

std::vector<dlportio::RegisterWrite> LumoraRun::writesSince(std::uint64_t &cursor)
{
    return port().readWrites(cursor).writes;
}

std::vector<dlportio::RegisterWrite> LumoraRun::waitForDataWrites(std::uint64_t &cursor, int count, int timeoutMs)
{
    std::vector<dlportio::RegisterWrite> dataWrites;
    waitUntil([&] {
        for (const dlportio::RegisterWrite &write : writesSince(cursor)) {
            if (write.address == dlportio::dataAddress && int(dataWrites.size()) < count)
                dataWrites.push_back(write);
        }
        return int(dataWrites.size()) >= count;
    }, timeoutMs);
    return dataWrites;
}

void LumoraRun::holdKey(unsigned char status, int holdMs)
{
    port().setStatus(status);
    QThread::msleep(holdMs);
    port().setStatus(dlportio::statusNoKey);
}

int LumoraRun::holdKeyUntil(unsigned char status, const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer held;
    held.start();
    port().setStatus(status);
    const bool reached = waitUntil(done, timeoutMs);
    const int heldMs = int(held.elapsed());
    port().setStatus(dlportio::statusNoKey);
    return reached ? heldMs : -1;
}

ProgramAnswer runWithoutDisplay(const QString &program, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProgramAnswer answer;
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        answer.err = QStringLiteral("%1 did not end: %2").arg(program, process.errorString());
        return answer;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        answer.exitCode = process.exitCode();
    answer.out = QString::fromUtf8(process.readAllStandardOutput());
    answer.err = QString::fromUtf8(process.readAllStandardError());
    return answer;
}
