#include "bench/qlcpluscase.h"

#include "bench/helperprocesses.h"
#include "bench/privatenetwork.h"
#include "bench/qlcplusworkspace.h"
#include "bench/windowwatch.h"
#include "bench/xserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

constexpr int startTimeoutMs = 30000;
// QLC+ reads its whole fixture library as it starts: seconds on a busy machine.
constexpr int firstWindowTimeoutMs = 60000;
constexpr int pollIntervalMs = 100;
constexpr int errorLinesShown = 5;

// A HOME of QLC+'s own for one run, with the workspace in it: QLC+ keeps its
// settings there, so each run starts as a first run and nothing of the user's
// is read or changed.
class QlcPlusHome
{
public:
    QlcPlusHome(QlcPlusOutput output, int stepMs)
    {
        if (!dir.isValid()) {
            problemText = QStringLiteral("no temporary HOME for QLC+: %1").arg(dir.errorString());
            return;
        }
        QDir(dir.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile file(workspace());
        if (!file.open(QIODevice::WriteOnly) || file.write(qlcPlusChaseWorkspace(output, stepMs)) < 0 || !file.flush())
            problemText = QStringLiteral("cannot write the workspace %1").arg(workspace());
    }

    QString problem() const { return problemText; }
    QString path() const { return dir.path(); }
    QString workspace() const { return dir.filePath(QStringLiteral("running-light.qxw")); }
    QString errorLog() const { return dir.filePath(QStringLiteral("qlcplus-errors.txt")); }

    QProcessEnvironment environment(const XServer &xServer) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral(".local/share")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral(".cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("DISPLAY"), xServer.display());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), xServer.sessionBusAddress());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return environment;
    }

    // The last lines QLC+ wrote on standard error, for a failure's message.
    QString errorTail() const
    {
        QFile log(errorLog());
        if (!log.open(QIODevice::ReadOnly))
            return QString();
        const QStringList lines = QString::fromLocal8Bit(log.readAll()).trimmed().split(QLatin1Char('\n'));
        return QStringLiteral(" (its last words: %1)").arg(lines.mid(qMax(0, int(lines.size()) - errorLinesShown)).join(QLatin1String(" | ")));
    }

private:
    QTemporaryDir dir;
    QString problemText;
};

// Ends a process the way a session manager does (SIGTERM, then SIGKILL) on
// every way out, before the X server it draws on goes.
class ProcessEnder
{
public:
    explicit ProcessEnder(QProcess &process) : process(process) {}
    ~ProcessEnder() { endProcess(process); }
    ProcessEnder(const ProcessEnder &) = delete;
    ProcessEnder &operator=(const ProcessEnder &) = delete;

private:
    QProcess &process;
};

// QLC+ in operate mode (where functions run) with the workspace open.
QStringList qlcPlusArguments(const QString &program, const QString &workspace)
{
    return {program, QStringLiteral("--operate"), QStringLiteral("--open"), workspace};
}

void startInPrivateNetwork(QProcess &process, const char *option, const QStringList &arguments,
                           const QlcPlusHome &home, const XServer &xServer)
{
    const QStringList command = privateNetworkCommand(option, arguments);
    process.setProcessEnvironment(home.environment(xServer));
    process.setWorkingDirectory(home.path());
    process.setStandardErrorFile(home.errorLog());
    process.start(command.first(), command.mid(1));
}

// A fresh X server and a watch on its windows, as for the program's xvfb case.
QString startScreen(XServer &xServer, WindowWatch &watch)
{
    const QString problem = xServer.start();
    return problem.isEmpty() ? watch.start(xServer.display()) : problem;
}

// The "pid N" line of the Art-Net watch, or 0.
qint64 readWatchedPid(QProcess &watch)
{
    QElapsedTimer waited;
    waited.start();
    while (!watch.canReadLine() && !waited.hasExpired(startTimeoutMs) && watch.state() == QProcess::Running)
        watch.waitForReadyRead(pollIntervalMs);
    const QList<QByteArray> fields = watch.readLine().trimmed().split(' ');
    return fields.size() == 2 && fields[0] == "pid" ? fields[1].toLongLong() : 0;
}

// The "frame TIME L1 ... L8" lines that have arrived, those from fromNs on.
void takeFrames(QProcess &watch, std::int64_t fromNs, std::vector<LampFrame> *frames)
{
    while (watch.canReadLine()) {
        const QList<QByteArray> fields = watch.readLine().trimmed().split(' ');
        if (fields.size() != 2 + chaseLamps || fields[0] != "frame")
            continue;
        LampFrame frame{fields[1].toLongLong(), {}};
        for (int lamp = 0; lamp < chaseLamps; ++lamp)
            frame.levels[lamp] = std::uint8_t(fields[2 + lamp].toUInt());
        if (frame.timeNs >= fromNs)
            frames->push_back(frame);
    }
}

// The check: QLC+ with the same chase on Art-Net, its steps counted.
QString runCheck(const QString &program, int seconds, int stepMs, int warmUpMs, QlcPlusResult *result)
{
    const QlcPlusHome home(QlcPlusOutput::ArtNet, stepMs);
    if (!home.problem().isEmpty())
        return home.problem();
    XServer xServer;
    WindowWatch windows;
    QString problem = startScreen(xServer, windows);
    if (!problem.isEmpty())
        return problem;
    QProcess watch;
    const ProcessEnder ender(watch);
    startInPrivateNetwork(watch, privateArtNetOption, qlcPlusArguments(program, home.workspace()), home,
                          xServer);
    if (!watch.waitForStarted(startTimeoutMs))
        return QStringLiteral("the check's network namespace did not start: %1").arg(watch.errorString());
    const qint64 pid = readWatchedPid(watch);
    if (pid <= 0)
        return QStringLiteral("QLC+ did not start in the check's network namespace") + home.errorTail();
    if (windows.firstMapOf(pid, firstWindowTimeoutMs) < 0)
        return QStringLiteral("QLC+ showed no window within %1 ms").arg(firstWindowTimeoutMs) + home.errorTail();
    QThread::msleep(warmUpMs);

    const CpuMeter cpu(pid);
    const std::int64_t fromNs = monotonicNowNs();
    QElapsedTimer wall;
    wall.start();
    std::vector<LampFrame> frames;
    while (wall.elapsed() < seconds * 1000LL && watch.state() == QProcess::Running) {
        watch.waitForReadyRead(pollIntervalMs);
        takeFrames(watch, fromNs, &frames);
    }
    const double wallSeconds = wall.elapsed() / 1000.0;
    result->checkCpuPercent = cpu.percentOver(wallSeconds);
    if (watch.state() != QProcess::Running)
        return QStringLiteral("QLC+ or its watch ended during the check") + home.errorTail();
    result->chase = checkChase(frames, wallSeconds, stepMs);
    return result->chase.plays ? QString() : QStringLiteral("QLC+ did not play the chase: %1").arg(result->chase.summary);
}

// The measured run: the Loopback output, the floors beside it.
QString runMeasured(const QString &program, int seconds, int stepMs, int warmUpMs, QlcPlusResult *result)
{
    const QlcPlusHome home(QlcPlusOutput::Loopback, stepMs);
    if (!home.problem().isEmpty())
        return home.problem();
    XServer xServer;
    auto windows = std::make_unique<WindowWatch>();
    QString problem = startScreen(xServer, *windows);
    if (!problem.isEmpty())
        return problem;
    QProcess qlcPlus;
    const ProcessEnder ender(qlcPlus);
    qlcPlus.setStandardOutputFile(QProcess::nullDevice());
    const std::int64_t startNs = monotonicNowNs();
    startInPrivateNetwork(qlcPlus, privateExecOption, qlcPlusArguments(program, home.workspace()), home,
                          xServer);
    if (!qlcPlus.waitForStarted(startTimeoutMs))
        return QStringLiteral("QLC+'s network namespace did not start: %1").arg(qlcPlus.errorString());
    // unshare and program_bench in the namespace each become the next
    // program: the process id is QLC+'s own.
    const std::int64_t firstMapNs = windows->firstMapOf(qlcPlus.processId(), firstWindowTimeoutMs);
    if (firstMapNs < 0)
        return QStringLiteral("QLC+ showed no window within %1 ms").arg(firstWindowTimeoutMs) + home.errorTail();
    result->firstWindowMs = (firstMapNs - startNs) / 1e6;
    result->watchRoundTripMs = windows->ownRoundTripMs();
    windows.reset();  // an X client less during the measured window

    HelperProcess floor(floorOption);
    HelperProcess qtFloor(qtFloorOption);
    for (const HelperProcess *helper : {&floor, &qtFloor}) {
        if (!helper->problem().isEmpty())
            return helper->problem();
    }
    QThread::msleep(warmUpMs);

    const CostWindow window(qlcPlus.processId(), floor.processId(), qtFloor.processId(), xServer.processId());
    QElapsedTimer wall;
    wall.start();
    bool ended = false;
    while (wall.elapsed() < seconds * 1000LL && !ended)
        ended = qlcPlus.waitForFinished(pollIntervalMs);
    problem = window.finish(wall.elapsed() / 1000.0, &result->cost);
    if (ended || !problem.isEmpty())
        return QStringLiteral("QLC+ ended during the measured run") + home.errorTail();
    return QString();
}

}

QString qlcPlusProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("qlcplus"));
}

QlcPlusResult runQlcPlusCase(const QString &program, int seconds, int stepMs, int warmUpMs)
{
    QlcPlusResult result;
    result.problem = runCheck(program, seconds, stepMs, warmUpMs, &result);
    if (result.problem.isEmpty())
        result.problem = runMeasured(program, seconds, stepMs, warmUpMs, &result);
    return result;
}
