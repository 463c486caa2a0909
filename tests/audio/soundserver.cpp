#include "tests/audio/soundserver.h"

#include "tests/support/programrun.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>
#include <sys/types.h>

namespace {
constexpr int startTimeoutMs = 15000;
}

SoundServer::~SoundServer()
{
    stop();
}

QString SoundServer::sinkModuleArguments()
{
    return QStringLiteral("sink_name=%1").arg(QString::fromLatin1(sinkName));
}

QString SoundServer::lineModuleArguments()
{
    return QStringLiteral("master=%1.monitor source_name=%2").arg(QString::fromLatin1(sinkName), QString::fromLatin1(lineName));
}

QString SoundServer::address() const
{
    return QStringLiteral("unix:") + dir.filePath(QStringLiteral("native"));
}

QString SoundServer::start()
{
    if (!dir.isValid())
        return QStringLiteral("no temporary directory");
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty())
        return QStringLiteral("pulseaudio is not installed (setup.sh installs it)");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Its runtime files and its (absent) cookie here, not in the user's session.
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    server.setProcessEnvironment(environment);
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.setStandardOutputFile(dir.filePath(QStringLiteral("pulseaudio.log")));
    server.start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--use-pid-file=no"),
                           QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--log-target=stderr"),
                           QStringLiteral("-L"),
                           QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1")
                               .arg(dir.filePath(QStringLiteral("native"))),
                           QStringLiteral("-L"),
                           QStringLiteral("module-null-sink ") + sinkModuleArguments(), QStringLiteral("-L"),
                           QStringLiteral("module-remap-source ") + lineModuleArguments()});
    if (!server.waitForStarted(startTimeoutMs))
        return QStringLiteral("pulseaudio did not start: %1").arg(server.errorString());
    const bool listening = waitUntil([this] {
        return QFile::exists(dir.filePath(QStringLiteral("native"))) || server.state() != QProcess::Running;
    }, startTimeoutMs);
    if (!listening || server.state() != QProcess::Running) {
        QFile log(dir.filePath(QStringLiteral("pulseaudio.log")));
        log.open(QIODevice::ReadOnly);
        return QStringLiteral("pulseaudio is not listening: %1").arg(QString::fromLocal8Bit(log.readAll()));
    }
    return QString();
}

QString SoundServer::play(const QString &file) const
{
    const QString upload = pactl({QStringLiteral("upload-sample"), file, QString::fromLatin1(sampleName)});
    if (!upload.isEmpty())
        return upload;
    return pactl({QStringLiteral("play-sample"), QString::fromLatin1(sampleName), QString::fromLatin1(sinkName)});
}

QString SoundServer::pactl(const QStringList &arguments) const
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    if (program.isEmpty())
        return QStringLiteral("pactl is not installed (setup.sh installs pulseaudio-utils)");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), address());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(startTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return QStringLiteral("pactl %1 failed: %2").arg(arguments.join(QLatin1Char(' ')),
                                                        QString::fromLocal8Bit(process.readAll()));
    return QString();
}

QString SoundServer::unloadSink()
{
    return pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-sink")});
}

QString SoundServer::unloadLine()
{
    return pactl({QStringLiteral("unload-module"), QStringLiteral("module-remap-source")});
}

QString SoundServer::plugBackIn()
{
    // pactl answers an error for a sink or source that is not there.
    QString problem;
    if (!pactl({QStringLiteral("get-sink-volume"), QString::fromLatin1(sinkName)}).isEmpty())
        problem = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), sinkModuleArguments()});
    if (problem.isEmpty()
        && !pactl({QStringLiteral("get-source-volume"), QString::fromLatin1(lineName)}).isEmpty())
        problem = pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"), lineModuleArguments()});
    return problem;
}

void SoundServer::freeze()
{
    ::kill(pid_t(server.processId()), SIGSTOP);
}

void SoundServer::thaw()
{
    ::kill(pid_t(server.processId()), SIGCONT);
}

void SoundServer::kill()
{
    server.kill();
    server.waitForFinished(5000);
}

void SoundServer::stop()
{
    if (server.state() == QProcess::NotRunning)
        return;
    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished(5000);
    }
}
