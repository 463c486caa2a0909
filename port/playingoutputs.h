#pragma once

// What the port functions reach: the output that the library chose at the
// first port access, or a set of outputs that the program put in its place
// while it runs.
//
// A change goes in three steps, so that the engine thread never waits:
// another thread prepares the new set (opening an output may take
// milliseconds), the engine thread puts it in use between two of its ticks
// (a pointer swap that neither locks nor frees), and the other thread then
// closes the outputs that no longer play. A part that plays in the old set
// and the new one under the same setting stays open, so that a port is never
// opened twice by this process.

#include "port/combinedoutput.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dlportio {

struct OutputChoice;

// The outputs that play, as a program is told of them.
struct PlayingNow
{
    std::string setting;
    std::string driver;
    std::optional<OutputProblem> problem;
    std::vector<std::string> parts;  // the setting of each output that plays
    bool changed = false;            // the program changed them since the library's own choice
};

// The output of the port functions; makes the library's choice when no port
// access has made it yet. The engine thread's: no lock, no wait.
Output &playingOutput();

// A write of the port functions. A write to the output under test is passed
// over; the count of writes under way lets a test wait for one that began
// before it.
void writePlaying(unsigned long address, unsigned char value);

// An open output under that setting: the one that plays it now, shared, or
// one opened for the caller; null with why in problem when it cannot be had.
// The caller must not be the engine's thread; playing: whether it plays now.
std::shared_ptr<Output> outputFor(const std::string &setting, bool &playing, OutputProblem &problem);

// Takes the output out of the port functions' way (null: gives it back).
// Returns once no write to it is under way. Not the engine's thread.
void setOutputUnderTest(const Output *output);

// Hands the library's first choice to the port functions (its output moves out of it).
void startPlaying(OutputChoice &chosen);

// Opens the outputs of setting for the next switch, in place of any prepared
// before; parts that play now under the same setting are kept, not opened
// again. False, and why in message, when the setting is malformed or one of
// its outputs cannot be used: then nothing changes. Any thread but the
// engine's.
bool prepareOutputs(const std::string &setting, std::string &message);

// Puts the prepared outputs in use: the engine thread's, between two ticks
// (any thread's while no engine runs). Never waits, never frees. False when
// nothing is prepared, or the outputs of the last switch are not closed yet.
bool switchOutputs();

// Closes the outputs that the last switch put out of use. True when it closed
// them; false while the prepared outputs still wait for their switch, or when
// none were prepared. Any thread but the engine's.
bool closeRetiredOutputs();

// What plays now. Any thread but the engine's.
PlayingNow playingNow();

} // namespace dlportio
