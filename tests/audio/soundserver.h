#pragma once

// A PulseAudio server of the test's own, in a temporary directory, with one
// null sink: what is played into the sink comes out of its monitor. It needs
// no session bus and runs as root as well, as CI does.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class SoundServer
{
public:
    static constexpr const char *sinkName = "lumora_test";

    SoundServer() = default;
    ~SoundServer();

    // Empty when the server answers, else why not.
    QString start();
    // PULSE_SERVER for its clients.
    QString address() const;
    QString monitorSource() const { return QString::fromLatin1(sinkName) + QStringLiteral(".monitor"); }
    // Plays a file into the sink with paplay; answers the started process or what failed.
    QString play(const QString &file, QProcess &player) const;
    void stop();

private:
    QTemporaryDir dir;
    QProcess server;
};
