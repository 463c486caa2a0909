#include "bench/benchport.h"

#include <cstdio>
#include <cstdlib>

BenchPort::BenchPort(const char *program)
{
    const std::string portFile = dir.filePath(QStringLiteral("bench.sim")).toStdString();
    setenv("DLPORTIO_PORT", ("sim:" + portFile).c_str(), 1);
    auto opened = dlportio::SimPort::open(portFile);
    if (!opened.port) {
        std::fprintf(stderr, "%s: %s\n", program, opened.error.c_str());
        std::exit(1);
    }
    port = std::move(opened.port);
}

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}
