#pragma once

// How an output that sends by itself tells the operator about trouble: one
// line when a fault starts and one when it is over, never one per frame. The
// engine sends hundreds of frames while a cable is out.

#include <cstdint>
#include <functional>
#include <string>

namespace dlportio {

// Takes one message line (without "DLPortIO: " and the newline).
using Reporter = std::function<void(const std::string &line)>;
// "DLPortIO: <line>" on standard error.
Reporter standardErrorReporter();

// Nanoseconds on a monotonic clock.
using Clock = std::function<std::uint64_t()>;
Clock monotonicClock();

class FaultReport
{
public:
    // what: the output, as the messages name it ("Art-Net to 10.0.0.50:6454").
    // quietNs: how long sending must go without a failure before the fault
    // counts as over: some faults show only now and then (a host's refusals
    // come a send late, and are rate-limited). The start line is
    // "<what>: <reason>; <whileFaulty>", the end line "<what>: <whenOver>
    // (the fault "<reason>" is over)".
    FaultReport(std::string what, Reporter report, std::uint64_t quietNs,
                std::string whileFaulty = "trying on, sending resumes by itself",
                std::string whenOver = "sending again");

    void failed(std::uint64_t nowNs, const std::string &reason);
    void succeeded(std::uint64_t nowNs);
    bool faulty() const { return inFault; }

private:
    std::string what;
    Reporter report;
    std::uint64_t quietNs;
    std::string whileFaulty;
    std::string whenOver;
    bool inFault = false;
    std::uint64_t lastFailureNs = 0;
    std::string lastReason;
};

} // namespace dlportio
