#include "tests/support/programrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>
#include <QThread>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// A Qt program starting on a busy 2-core machine can take seconds.
constexpr int startTimeoutMs = 30000;
constexpr int exitTimeoutMs = 30000;

// The number on one "Name:   1234 kB" line of /proc/<pid>/status (in kB for a size).
long statusNumber(const QByteArray &status, const QByteArray &name)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// utime + stime of a /proc/.../stat file, in seconds; negative if unreadable.
double statCpuSeconds(const QString &path)
{
    QFile statFile(path);
    if (!statFile.open(QIODevice::ReadOnly))
        return -1;
    // The command name in parentheses may hold spaces: count the fields after
    // its closing parenthesis. utime and stime are fields 14 and 15 of the
    // line, i.e. the 12th and 13th after the name.
    const QByteArray stat = statFile.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toLongLong() + fields[12].toLongLong()) / ticksPerSecond;
}

} // namespace

double namedThreadCpuSeconds(qint64 pid, const QByteArray &name)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            return statCpuSeconds(tasks.filePath(task + QStringLiteral("/stat")));
    }
    return -1;
}

long namedThreadWakeUps(qint64 pid, const QByteArray &name)
{
    long most = -1;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name && status.open(QIODevice::ReadOnly))
            most = qMax(most, statusNumber(status.readAll(), "voluntary_ctxt_switches"));
    }
    return most;
}

ProcessFigures readProcessFigures(qint64 pid)
{
    ProcessFigures figures;
    figures.cpuSeconds = statCpuSeconds(QStringLiteral("/proc/%1/stat").arg(pid));
    // The main thread's task has the process's id.
    figures.mainThreadCpuSeconds = statCpuSeconds(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    QFile statusFile(QStringLiteral("/proc/%1/status").arg(pid));
    if (figures.cpuSeconds < 0 || figures.mainThreadCpuSeconds < 0 || !statusFile.open(QIODevice::ReadOnly))
        return figures;
    const QByteArray status = statusFile.readAll();
    figures.rssKb = statusNumber(status, "VmRSS");
    figures.peakRssKb = statusNumber(status, "VmHWM");
    figures.valid = true;
    return figures;
}

ProgramRun::ProgramRun(Output output) : output(output)
{
    if (!dir.isValid()) {
        problem = QStringLiteral("no temporary directory: %1").arg(dir.errorString());
        return;
    }
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    runtimeDir = dir.filePath(QStringLiteral("runtime"));
    QDir(dir.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(runtimeDir,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dlportio::SimPort::Opened opened = dlportio::SimPort::open(dir.filePath(QStringLiteral("port.sim")).toStdString());
    if (!opened.port) {
        problem = QStringLiteral("simulated port: %1").arg(QString::fromStdString(opened.error));
        return;
    }
    simPort = std::move(opened.port);
    switch (output) {
    case Output::Forwarded:
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        break;
    case Output::ErrorsOnly:
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        break;
    case Output::Captured:
        process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        break;
    }
}

ProgramRun::~ProgramRun()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(exitTimeoutMs);
    }
}

QString ProgramRun::portSetting() const
{
    return QStringLiteral("sim:") + QString::fromStdString(simPort->path());
}

QString ProgramRun::settingsFile() const
{
    return dir.filePath(QStringLiteral("config/Tarsk Inc./Lumora.conf"));
}

bool ProgramRun::prepareSettings(const QVariantMap &values)
{
    // The program's native store on Linux is this INI file.
    QSettings settings(settingsFile(), QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QProcessEnvironment ProgramRun::environment(const QString &portSetting) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    environment.insert(QStringLiteral("DLPORTIO_PORT"), portSetting.isEmpty() ? this->portSetting() : portSetting);
    environment.insert(overrides);
    for (const QString &name : removed)
        environment.remove(name);
    return environment;
}

QString ProgramRun::start(const QString &program, const QString &portSetting, const QStringList &arguments)
{
    process.setProcessEnvironment(environment(portSetting));
    process.setWorkingDirectory(dir.path());
    process.start(program, arguments.isEmpty() ? startArguments : arguments);
    if (!process.waitForStarted(startTimeoutMs))
        return QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
    // Until its handler is in place, SIGTERM would kill the program outright.
    if (!waitUntil([this] { return catchesSigterm() || !isRunning(); }, startTimeoutMs))
        return QStringLiteral("%1 does not catch SIGTERM %2 ms after its start").arg(program).arg(startTimeoutMs);
    if (!isRunning())
        return QStringLiteral("%1 ended at its start with exit code %2").arg(program).arg(process.exitCode());
    return QString();
}

void ProgramRun::captureErrors()
{
    // Standard output stays where it went: passed on, or to the null device.
    process.setProcessChannelMode(output == Output::ErrorsOnly ? QProcess::SeparateChannels
                                                               : QProcess::ForwardedOutputChannel);
    process.setReadChannel(QProcess::StandardError);
}

QByteArray ProgramRun::errorOutput()
{
    // No event loop runs in the tests: take what has arrived by hand.
    if (process.state() == QProcess::Running)
        process.waitForReadyRead(0);
    errors += process.readAllStandardError();
    return errors;
}

bool ProgramRun::isRunning() const
{
    return process.state() == QProcess::Running;
}

bool ProgramRun::endsWithin(int timeoutMs)
{
    return process.state() != QProcess::Running || process.waitForFinished(timeoutMs);
}

// SigCgt in /proc/<pid>/status: a hexadecimal mask, bit n - 1 for signal n.
bool ProgramRun::catchesSigterm() const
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

bool ProgramRun::signalAndWait(int signalNumber)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    ::kill(pid_t(process.processId()), signalNumber);
    return process.waitForFinished(exitTimeoutMs);
}

QString ProgramRun::endWith(int signalNumber)
{
    const QString name = QString::fromLatin1(sigabbrev_np(signalNumber));
    if (!signalAndWait(signalNumber))
        return QStringLiteral("the program did not end within %1 ms of SIG%2").arg(exitTimeoutMs).arg(name);
    if (process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("the program crashed on SIG%1").arg(name);
    if (process.exitCode() != 0)
        return QStringLiteral("the program ended with exit code %1").arg(process.exitCode());
    return QString();
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.hasExpired(timeoutMs))
            return false;
        QThread::msleep(2);
    }
    return true;
}
