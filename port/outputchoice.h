#pragma once

// The output that libDLPortIO.so plays: chosen once per process (the rules are
// in simport.h), opened, and described to a program that asks (dlportioinfo.h).

#include "port/output.h"
#include "port/portchoice.h"

#include <memory>
#include <optional>
#include <string>

namespace dlportio {

struct OutputChoice
{
    PortChoice choice;  // the setting and where it came from
    std::string setting;  // as the driver takes it
    std::string driver;
    // The real port that the automatic choice could not use, when it plays
    // the simulated port instead.
    std::optional<std::string> fallbackFrom;
    std::optional<OutputProblem> fallbackProblem;
    std::unique_ptr<Output> output;  // never null
};

// Makes the choice on the first call, from any thread, printing its one
// message line (if any) on standard error; the same choice ever after. Never
// destroyed: a caller may still be reaching the port while the process exits.
const OutputChoice &chosenOutput();
// The choice if it has been made, else null: for a look that must not make it.
const OutputChoice *chosenOutputIfMade();

// Makes a choice from these inputs (the testable part of chosenOutput):
// opens the output, falls back from an unusable automatic real port to the
// simulated one, and puts the message for standard error in message.
std::unique_ptr<OutputChoice> makeOutputChoice(PortChoice choice, std::string &message);

// The lines of DlPortDescribeState and DlPortListOutputs (dlportioinfo.h).
std::string describeState(const OutputChoice &chosen);
std::string describeOutputs(const OutputChoice *chosen);

} // namespace dlportio
