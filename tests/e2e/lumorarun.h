#pragma once

// One run of the built lumora program, driven only from outside: offscreen,
// with its settings and a simulated port in a temporary directory, watched and
// played through the simulated port and ended by SIGTERM.

#include "port/simport.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class LumoraRun
{
public:
    // The directory, the settings and the port outlive every start, so that a
    // second start finds what the first one saved.
    LumoraRun();
    ~LumoraRun();

    // An empty string when the directory and the port are ready, else why not.
    QString setUpError() const { return problem; }

    dlportio::SimPort &port() { return *simPort; }
    QString portSetting() const;
    QString settingsFile() const;
    QString directory() const { return dir.path(); }

    // Starts program (the built lumora by default) with DLPORTIO_PORT set to
    // portSetting (this run's simulated port by default) and waits until it
    // catches SIGTERM, i.e. its window is up and can be closed cleanly. Answers
    // an empty string or what went wrong.
    QString start(const QString &program = QString(), const QString &portSetting = QString());
    bool isRunning() const;
    // SIGTERM, then the exit: an empty string for a clean exit with code 0.
    QString terminate();

    // From the moment of the call on: the port's write number, for waitForWrites.
    std::uint64_t cursor() const { return simPort->writeCount(); }
    // The data-register writes from cursor on, until count of them arrived or
    // timeoutMs passed (fewer then).
    std::vector<dlportio::RegisterWrite> waitForDataWrites(std::uint64_t &cursor, int count, int timeoutMs);
    // All register writes from cursor on, as far as the ring has them now.
    std::vector<dlportio::RegisterWrite> writesSince(std::uint64_t &cursor);

    // Holds a front-panel key (its status byte) for holdMs.
    void holdKey(unsigned char status, int holdMs);
    // Holds a key until done() answers true or timeoutMs passes; answers how long
    // it was held in ms, or -1 when done() never came true.
    int holdKeyUntil(unsigned char status, const std::function<bool()> &done, int timeoutMs);
    // Whether done() comes true within timeoutMs.
    static bool waitUntil(const std::function<bool()> &done, int timeoutMs);

private:
    bool catchesSigterm() const;

    QTemporaryDir dir;
    std::unique_ptr<dlportio::SimPort> simPort;
    QProcess process;
    QString problem;
};
