#pragma once

// One run of the built lumora program as the operator would leave it playing:
// offscreen, with its own settings store and simulated port in a temporary
// directory, watched through the port's ring of writes and /proc, and ended by
// SIGTERM the way a session manager ends it. Used by the end-to-end tests, the
// soak test and the whole-program benchmark.

#include "port/simport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <csignal>
#include <functional>
#include <memory>

// What /proc says about a process at one moment.
struct ProcessFigures
{
    bool valid = false;      // false when /proc could not be read (process gone)
    double cpuSeconds = 0;   // user + system time of all its threads
    double mainThreadCpuSeconds = 0;  // of its main thread alone (the GUI thread)
    long rssKb = 0;          // VmRSS
    long peakRssKb = 0;      // VmHWM
};

ProcessFigures readProcessFigures(qint64 pid);
// CPU seconds of the thread of process pid that is named name (its comm);
// negative when there is none.
double namedThreadCpuSeconds(qint64 pid, const QByteArray &name);
// How many times the thread of process pid named name went to sleep and woke
// (its voluntary context switches; of the busiest, when several threads have
// that name: a thread it starts inherits its name); -1 when there is none.
long namedThreadWakeUps(qint64 pid, const QByteArray &name);

class ProgramRun
{
public:
    // Where the program's own output goes: the program's debug lines and its
    // "rec=... efect=..." lines on standard output help a failing test, and
    // only disturb a benchmark's table. Captured keeps standard error for
    // standardError() and forwards standard output.
    enum class Output { Forwarded, ErrorsOnly, Captured };

    // The directory, the settings and the port outlive every start, so that a
    // second start finds what the first one saved.
    explicit ProgramRun(Output output = Output::Forwarded);
    ~ProgramRun();

    // Empty when the directory and the port are ready, else why not.
    QString setUpError() const { return problem; }

    dlportio::SimPort &port() { return *simPort; }
    const dlportio::SimPort &port() const { return *simPort; }
    // "sim:<this run's simulated port>"
    QString portSetting() const;
    QString settingsFile() const;
    QString directory() const { return dir.path(); }

    // Writes these keys to the program's settings store before its start, as a
    // previous run of the program would have left them. Answers false when the
    // store could not be written.
    bool prepareSettings(const QVariantMap &values);

    // The program's environment for this run: offscreen, this run's settings
    // and runtime directory, DLPORTIO_PORT set to portSetting (this run's
    // simulated port when empty).
    QProcessEnvironment environment(const QString &portSetting = QString()) const;
    // Start in the runtime directory of another run (its lock files and
    // sockets), as programs of one user with different settings do.
    void shareRuntimeDirectoryOf(const ProgramRun &other) { runtimeDir = other.runtimeDir; }
    // Standard output into this file instead (before start).
    void setStandardOutputFile(const QString &path) { process.setStandardOutputFile(path); }

    // An environment variable for the next start, in place of the run's own
    // (QT_QPA_PLATFORM=xcb and DISPLAY for a benchmark under an X server).
    void setEnvironment(const QString &name, const QString &value) { overrides.insert(name, value); }
    // Leaves a variable out of the next start's environment, the run's own
    // included (QT_QPA_PLATFORM and DISPLAY for a start with no display).
    void removeFromEnvironment(const QString &name) { removed.append(name); }

    // Command-line arguments for the starts that are given none (none by default).
    void setArguments(const QStringList &arguments) { startArguments = arguments; }
    // Keeps the program's standard error for errorOutput() instead of passing
    // it on; call before start.
    void captureErrors();
    // What the program wrote on standard error so far (with captureErrors).
    QByteArray errorOutput();

    // Starts the program in environment(portSetting) with these arguments (or
    // those of setArguments) and waits until it catches SIGTERM, i.e. its window is up and a SIGTERM would
    // close it cleanly. Empty string or what failed.
    QString start(const QString &program, const QString &portSetting = QString(),
                  const QStringList &arguments = QStringList());
    bool isRunning() const;
    // Whether the program ends (of itself: a crash, an exit) within timeoutMs.
    bool endsWithin(int timeoutMs);
    qint64 processId() const { return process.processId(); }
    // SIGTERM, then the exit: empty for a clean exit with code 0.
    QString terminate() { return endWith(SIGTERM); }
    // The signal, then the exit: empty for a clean exit with code 0.
    QString endWith(int signalNumber);
    // The signal, then the exit, whatever it was; false when the program did not end.
    bool signalAndWait(int signalNumber);
    int exitCode() const { return process.exitCode(); }
    // With Output::Captured: everything the program wrote on standard error.
    QByteArray standardError() { return process.readAllStandardError(); }

private:
    bool catchesSigterm() const;

    QTemporaryDir dir;
    QString runtimeDir;
    std::unique_ptr<dlportio::SimPort> simPort;
    QProcess process;
    Output output;
    QStringList startArguments;
    QByteArray errors;
    QProcessEnvironment overrides;
    QStringList removed;
    QString problem;
};

// Polls done() every few ms until it answers true or timeoutMs passes.
bool waitUntil(const std::function<bool()> &done, int timeoutMs);
