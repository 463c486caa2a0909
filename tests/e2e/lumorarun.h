#pragma once

// One run of the built lumora program, driven only from outside: offscreen,
// with its settings and a simulated port in a temporary directory, watched and
// played through the simulated port and ended by SIGTERM.

#include "port/simport.h"
#include "tests/support/programrun.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class LumoraRun : public ProgramRun
{
public:
    using ProgramRun::ProgramRun;

    // Starts the built lumora (program, when given) on portSetting (this run's
    // simulated port by default); see ProgramRun::start.
    QString start(const QString &program = QString(), const QString &portSetting = QString());

    // From the moment of the call on: the port's write number, for waitForWrites.
    std::uint64_t cursor() const { return port().writeCount(); }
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
    static bool waitUntil(const std::function<bool()> &done, int timeoutMs) { return ::waitUntil(done, timeoutMs); }
};
