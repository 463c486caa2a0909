#pragma once

// One output of the driver library: what DlPortReadPortUchar and
// DlPortWritePortUchar reach once the library has chosen where to play.
//
// Who calls it: the program's engine thread, one call at a time, about ten
// times per 10 ms tick. How long a call may block: microseconds; an output
// never waits for its device. One that cannot reach it drops the write, and a
// read answers as an empty port with no key pressed (unreachableRead).

#include "port/dlportioinfo.h"
#include "wiring/portwiring.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dlportio {

// The port's wiring, under the library's own names.
using portwiring::controlAddress;
using portwiring::dataAddress;
using portwiring::FrontPanelKey;
using portwiring::frontPanelKeyCount;
using portwiring::IndicatorLine;
using portwiring::indicatorLineCount;
using portwiring::indicatorPinHigh;
using portwiring::statusAddress;
using portwiring::statusNoKey;
using portwiring::statusWithKeyHeld;

// What a port that cannot be reached reads: 255, as an empty I/O address does,
// except on the status register. There 255 is the code of the effect key, and a
// missing port would look like that key held down for good: the engine would
// step through the effects and toggle random effect on its own. It reads as no
// key pressed instead.
constexpr unsigned char unreachableRead(unsigned long address)
{
    return address == statusAddress ? statusNoKey : 255;
}

// A reason's arguments, by name (DLPORTIO_ARGUMENT_*), in the order given.
using ProblemArguments = std::vector<std::pair<std::string, std::string>>;

// Why an output cannot be used. The reason is a code that a program can turn
// into a fix in its own language, with the arguments that it fills in (the
// codes and their arguments are listed in dlportioinfo.h); the detail is one
// English line for people and for codes a program does not know.
struct OutputProblem
{
    std::string reason;
    std::string detail;
    ProblemArguments arguments = {};

    // The named argument, or empty.
    std::string argument(const std::string &name) const;
};

class Output
{
public:
    virtual ~Output() = default;
    virtual unsigned char read(unsigned long address) = 0;
    virtual void write(unsigned long address, unsigned char value) = 0;
    // Nothing while the output plays; why not, once it cannot. Asked from any
    // thread while another one reads and writes, so it must be cheap and safe
    // beside read and write.
    virtual std::optional<OutputProblem> problem() const { return std::nullopt; }
    // Whether its status register has keys behind it. One that has none (a
    // network or USB-DMX output) reads it as no key pressed; outputs played
    // together take the keys from the first output that has them.
    virtual bool hasInputs() const { return true; }
};

// A port that could not be reached.
class NoOutput final : public Output
{
public:
    NoOutput() = default;
    explicit NoOutput(OutputProblem why) : why(std::move(why)) {}
    unsigned char read(unsigned long address) override;
    void write(unsigned long, unsigned char) override {}
    std::optional<OutputProblem> problem() const override { return why; }

private:
    OutputProblem why{DLPORTIO_REASON_UNUSABLE, "no output"};
};

} // namespace dlportio
