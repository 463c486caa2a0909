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

class ProgramRun
{
public:
    // Where the program's own output goes: the program's debug lines and its
    // "rec=... efect=..." lines on standard output help a failing test, and
    // only disturb a benchmark's table.
    enum class Output { Forwarded, ErrorsOnly };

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

    // An environment variable for the next start, in place of the run's own
    // (QT_QPA_PLATFORM=xcb and DISPLAY for a benchmark under an X server).
    void setEnvironment(const QString &name, const QString &value) { overrides.insert(name, value); }

    // Starts the program with DLPORTIO_PORT set to portSetting (this run's
    // simulated port when empty) and waits until it catches SIGTERM, i.e. its
    // window is up and a SIGTERM would close it cleanly. Empty string or what
    // failed.
    QString start(const QString &program, const QString &portSetting = QString());
    bool isRunning() const;
    qint64 processId() const { return process.processId(); }
    // SIGTERM, then the exit: empty for a clean exit with code 0.
    QString terminate();

private:
    bool catchesSigterm() const;

    QTemporaryDir dir;
    std::unique_ptr<dlportio::SimPort> simPort;
    QProcess process;
    QProcessEnvironment overrides;
    QString problem;
};

// Polls done() every few ms until it answers true or timeoutMs passes.
bool waitUntil(const std::function<bool()> &done, int timeoutMs);
