#pragma once

// The output that libDLPortIO.so plays: chosen once per process and opened (the rules
// are in dlportioinfo.h), and described to a program that asks.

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
    // Never null from makeOutputChoice; the library's own choice hands it on
    // to the port functions (playingoutputs.h), which may change it.
    std::shared_ptr<Output> output;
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

struct PlayingNow;

// The lines of DlPortDescribeState and DlPortListOutputs (dlportioinfo.h):
// how the library chose, and what plays now; null when nothing was chosen yet.
std::string describeState(const OutputChoice &chosen, const PlayingNow &playing);
std::string describeOutputs(const PlayingNow *playing);

} // namespace dlportio
