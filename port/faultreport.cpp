#include "port/faultreport.h"

#include "port/simport.h"

#include <cstdio>
#include <utility>

namespace dlportio {

Reporter standardErrorReporter()
{
    return [](const std::string &line) { std::fprintf(stderr, "DLPortIO: %s\n", line.c_str()); };
}

Clock monotonicClock()
{
    return monotonicNowNs;
}

FaultReport::FaultReport(std::string what, Reporter report, std::uint64_t quietNs, std::string whileFaulty,
                         std::string whenOver)
    : what(std::move(what)),
      report(std::move(report)),
      quietNs(quietNs),
      whileFaulty(std::move(whileFaulty)),
      whenOver(std::move(whenOver))
{
}

void FaultReport::failed(std::uint64_t nowNs, const std::string &reason)
{
    lastFailureNs = nowNs;
    if (inFault)
        return;
    inFault = true;
    lastReason = reason;
    report(what + ": " + reason + "; " + whileFaulty);
}

void FaultReport::succeeded(std::uint64_t nowNs)
{
    if (!inFault || nowNs - lastFailureNs < quietNs)
        return;
    inFault = false;
    report(what + ": " + whenOver + " (the fault \"" + lastReason + "\" is over)");
}

} // namespace dlportio
