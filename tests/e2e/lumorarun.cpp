#include "tests/e2e/lumorarun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>

namespace {

// Startup of a Qt program on a loaded 2-core machine can take seconds.
constexpr int startTimeoutMs = 20000;
constexpr int exitTimeoutMs = 20000;
constexpr int pollIntervalMs = 2;

} // namespace

LumoraRun::LumoraRun()
{
    if (!dir.isValid()) {
        problem = QStringLiteral("no temporary directory: %1").arg(dir.errorString());
        return;
    }
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    QDir(dir.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dlportio::SimPort::Opened opened = dlportio::SimPort::open(dir.filePath(QStringLiteral("port.sim")).toStdString());
    if (!opened.port) {
        problem = QStringLiteral("simulated port: %1").arg(QString::fromStdString(opened.error));
        return;
    }
    simPort = std::move(opened.port);
    // The program's own output (debug lines, "rec=... efect=...") goes to the
    // test log, where a failure can be read against it.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
}

LumoraRun::~LumoraRun()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(exitTimeoutMs);
    }
}

QString LumoraRun::portSetting() const
{
    return QStringLiteral("sim:") + dir.filePath(QStringLiteral("port.sim"));
}

QString LumoraRun::settingsFile() const
{
    return dir.filePath(QStringLiteral("config/Tarsk Inc./Lumora.conf"));
}

QString LumoraRun::start(const QString &program, const QString &portSetting)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("DLPORTIO_PORT"), portSetting.isEmpty() ? this->portSetting() : portSetting);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    process.start(program.isEmpty() ? QStringLiteral(LUMORA_PROGRAM) : program, QStringList());
    if (!process.waitForStarted(startTimeoutMs))
        return QStringLiteral("lumora did not start: %1").arg(process.errorString());
    // The program closes its window on SIGTERM once its handler is in place;
    // before that, SIGTERM would kill it. Wait for the handler.
    if (!waitUntil([this] { return catchesSigterm() || !isRunning(); }, startTimeoutMs))
        return QStringLiteral("lumora does not catch SIGTERM %1 ms after its start").arg(startTimeoutMs);
    if (!isRunning())
        return QStringLiteral("lumora ended at its start with exit code %1").arg(process.exitCode());
    return QString();
}

bool LumoraRun::isRunning() const
{
    return process.state() == QProcess::Running;
}

// The program's caught signals, from /proc: a hexadecimal mask, bit n - 1 for
// signal n.
bool LumoraRun::catchesSigterm() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask & (1ull << (SIGTERM - 1)));
        }
    }
    return false;
}

QString LumoraRun::terminate()
{
    process.terminate();
    if (!process.waitForFinished(exitTimeoutMs))
        return QStringLiteral("lumora did not end within %1 ms of SIGTERM").arg(exitTimeoutMs);
    if (process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("lumora crashed on SIGTERM");
    if (process.exitCode() != 0)
        return QStringLiteral("lumora ended with exit code %1").arg(process.exitCode());
    return QString();
}

std::vector<dlportio::RegisterWrite> LumoraRun::writesSince(std::uint64_t &cursor)
{
    return simPort->readWrites(cursor).writes;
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
    simPort->setStatus(status);
    QThread::msleep(holdMs);
    simPort->setStatus(dlportio::statusNoKey);
}

int LumoraRun::holdKeyUntil(unsigned char status, const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer held;
    held.start();
    simPort->setStatus(status);
    const bool reached = waitUntil(done, timeoutMs);
    const int heldMs = int(held.elapsed());
    simPort->setStatus(dlportio::statusNoKey);
    return reached ? heldMs : -1;
}

bool LumoraRun::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.hasExpired(timeoutMs))
            return false;
        QThread::msleep(pollIntervalMs);
    }
    return true;
}
