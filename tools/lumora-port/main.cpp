// lumora-port: look at and play with the simulated parallel port of our
// DLPortIO stand-in: show it, press its front-panel keys, log its register
// writes, watch its lamps and play its keys from the keyboard; list the
// library's outputs and receive what its network outputs send
// (outputcommands.h).

#include "port/simport.h"
#include "tools/lumora-port/arguments.h"
#include "tools/lumora-port/outputcommands.h"
#include "tools/lumora-port/portview.h"
#include "tools/lumora-port/watch.h"
#include "wiring/portwiring.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

enum ExitCode { exitOk = 0, exitFailure = 1, exitUsage = 2, exitInterrupted = 130 };

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int)
{
    interrupted = 1;
}

// Ctrl+C, kill and a closed terminal end the commands that run on, cleanly: a
// key held by press is let go on the way out. No SA_RESTART, so a sleep
// returns at once.
void catchInterrupts()
{
    struct sigaction action{};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signalNumber, &action, nullptr);
}

int portGone(const dlportio::SimPort &port)
{
    reportPortGone(port);
    return exitFailure;
}

void sleepNs(unsigned long long nanoseconds)
{
    timespec duration{time_t(nanoseconds / 1000000000u), long(nanoseconds % 1000000000u)};
    nanosleep(&duration, nullptr);
}

void printLines(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        std::printf("%s\n", line.c_str());
}

int show(const dlportio::SimPort &port)
{
    const std::vector<std::string> picture = portPicture(port);
    if (port.lost())
        return portGone(port);
    std::printf("%s\n", labelledLine("port", "sim:" + port.path()).c_str());
    printLines(picture);
    return exitOk;
}

int press(dlportio::SimPort &port, unsigned char status, int holdMs)
{
    catchInterrupts();
    port.setStatus(status);
    const unsigned long long releaseAt = dlportio::monotonicNowNs() + (unsigned long long)holdMs * 1000000u;
    for (unsigned long long now = dlportio::monotonicNowNs(); now < releaseAt && !interrupted;
         now = dlportio::monotonicNowNs())
        sleepNs(releaseAt - now);
    // A key that another tool pressed since is that tool's to let go.
    port.releaseHeldKeys();
    if (port.lost())
        return portGone(port);
    return interrupted ? exitInterrupted : exitOk;
}

bool printWrites(const dlportio::SimPort &port, std::uint64_t &cursor, bool allRegisters)
{
    const dlportio::RegisterWrites news = port.readWrites(cursor);
    for (const dlportio::RegisterWrite &write : news.writes) {
        if (!allRegisters && write.address != portwiring::dataAddress)
            continue;
        std::printf("%llu %lu %u\n", (unsigned long long)write.timeNs, write.address, unsigned(write.value));
        std::fflush(stdout);
    }
    if (news.lost > 0)
        std::fprintf(stderr, "lumora-port: %llu register writes were lost (the ring came round before they "
                             "were read)\n", (unsigned long long)news.lost);
    return !news.writes.empty();
}

int log(const dlportio::SimPort &port, std::optional<double> seconds, bool allRegisters)
{
    constexpr unsigned long long pollNs = 1000000;  // 1 ms: well inside one 10 ms tick
    catchInterrupts();
    std::uint64_t cursor = port.writeCount();
    const unsigned long long start = dlportio::monotonicNowNs();
    const unsigned long long endAt = seconds ? start + (unsigned long long)(*seconds * 1e9) : 0;

    char until[64] = "until interrupted";
    if (seconds)
        std::snprintf(until, sizeof until, "for %g s", *seconds);
    std::fprintf(stderr, "lumora-port: logging %s on sim:%s %s\n",
                 allRegisters ? "register writes" : "data writes", port.path().c_str(), until);

    while (!interrupted) {
        printWrites(port, cursor, allRegisters);
        if (port.lost())
            return portGone(port);
        const unsigned long long now = dlportio::monotonicNowNs();
        if (seconds && now >= endAt)
            break;
        sleepNs(seconds && endAt - now < pollNs ? endAt - now : pollNs);
    }
    printWrites(port, cursor, allRegisters);
    return exitOk;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (isOutputCommand(args))
        return runOutputCommand(args);
    const ParsedArguments parsed = parseArguments(args);
    if (!parsed.arguments) {
        std::fprintf(stderr, "lumora-port: %s\n%s", parsed.error.c_str(), usage().c_str());
        return exitUsage;
    }
    const Arguments &arguments = *parsed.arguments;
    if (arguments.command == Arguments::Command::Help) {
        std::printf("%s", usage().c_str());
        return exitOk;
    }

    // Only press may make the file: a key can wait there for the program. A
    // look at a port that is not there would show an idle port that nobody plays.
    const auto access = arguments.command == Arguments::Command::Press ? dlportio::SimPort::Access::CreateIfMissing
                                                                        : dlportio::SimPort::Access::ExistingOnly;
    dlportio::SimPort::Opened opened = dlportio::SimPort::openSetting(arguments.port, access);
    for (const std::string &warning : opened.warnings)
        std::fprintf(stderr, "%s\n", warning.c_str());
    if (!opened.device.empty()) {
        std::fprintf(stderr, "lumora-port: the port is the real device %s; lumora-port works on the simulated "
                             "port only (give --port sim or --port sim:/path)\n", opened.device.c_str());
        return exitFailure;
    }
    if (!opened.port) {
        std::fprintf(stderr, "lumora-port: %s\n", opened.error.c_str());
        return exitFailure;
    }
    dlportio::SimPort &port = *opened.port;

    switch (arguments.command) {
    case Arguments::Command::Show: return show(port);
    case Arguments::Command::Press: return press(port, arguments.keyStatus, arguments.holdMs);
    case Arguments::Command::Log: return log(port, arguments.seconds, arguments.allRegisters);
    case Arguments::Command::Watch: return watch(port);
    case Arguments::Command::Help: break;
    }
    return exitOk;
}
