#pragma once

#include "port/simport.h"

#include <QTemporaryDir>

#include <ctime>
#include <memory>

// The simulated port of one benchmark, in a temporary directory, with the
// driver library pointed at it (DLPORTIO_PORT) before an engine loads the
// library. When the port cannot be made, says why on standard error and ends
// the program.
class BenchPort
{
public:
    explicit BenchPort(const char *program);
    dlportio::SimPort &sim() { return *port; }

private:
    QTemporaryDir dir;
    std::unique_ptr<dlportio::SimPort> port;
};

// CLOCK_PROCESS_CPUTIME_ID or CLOCK_THREAD_CPUTIME_ID, in seconds.
double cpuSeconds(clockid_t clock);
