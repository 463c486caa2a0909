#pragma once

// A PulseAudio server of the test's own, in a temporary directory, with one
// null sink: what is played into the sink comes out of its monitor, and out
// of a line input made from that monitor (Qt Multimedia lists real inputs
// only, not monitors). It needs no session bus and runs as root as well, as
// CI does.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class SoundServer
{
public:
    static constexpr const char *sinkName = "lumora_test";
    static constexpr const char *lineName = "lumora_line";

    SoundServer() = default;
    ~SoundServer();

    // Empty when the server answers, else why not.
    QString start();
    // PULSE_SERVER for its clients.
    QString address() const;
    QString monitorSource() const { return QString::fromLatin1(sinkName) + QStringLiteral(".monitor"); }
    // Starts playing a file into the sink; empty or what failed.
    QString play(const QString &file) const;
    // Takes the sink (and so its monitor and the line) or only the line away,
    // as when a sound card is unplugged; empty or what failed.
    QString unloadSink();
    QString unloadLine();
    // Brings back whichever of the sink and the line was taken away.
    QString plugBackIn();
    // Stops and resumes the server (SIGSTOP, SIGCONT), as a server that hangs.
    void freeze();
    void thaw();
    // Ends the server at once, as a crash would.
    void kill();
    void stop();

private:
    // The track is played from the server's own memory: a client such as
    // paplay can run dry on a busy machine, and the server then goes on with
    // silence, so that the rest of the track plays later than the test placed
    // its beats.
    static constexpr const char *sampleName = "lumora_track";

    static QString sinkModuleArguments();
    static QString lineModuleArguments();
    QString pactl(const QStringList &arguments) const;

    QTemporaryDir dir;
    QProcess server;
};
