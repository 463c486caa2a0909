#pragma once

// Several outputs played at once: "sim+artnet:10.0.0.50?universe=3",
// "/dev/parport0+sacn:multicast". Every write goes to each of them; the keys
// come from the first one that has any. Each part keeps its own setting, so
// that a part that plays on when the outputs change is not opened twice.

#include "port/output.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace dlportio {

// One output of those that play, under its own setting. Shared: a part that
// plays in the old and the new set of outputs while they change is one output.
struct OutputPart
{
    std::string setting;
    std::shared_ptr<Output> output;
};

class CombinedOutput final : public Output
{
public:
    explicit CombinedOutput(std::vector<OutputPart> parts);

    unsigned char read(unsigned long address) override;
    void write(unsigned long address, unsigned char value) override;
    bool hasInputs() const override { return keys != nullptr; }
    // Plays while any of its outputs does (a simulated-port file cut short
    // ends only that part).
    std::optional<OutputProblem> problem() const override;

    const std::vector<OutputPart> &parts() const { return playing; }

private:
    std::vector<OutputPart> playing;
    Output *keys = nullptr;  // the first output with keys behind its status register
};

// The output that a test lights alone (outputtest.h), if any: the port
// functions pass it over meanwhile, in a combination too.
std::atomic<const Output *> &outputUnderTest();

// The parts that an output plays: a combination's own, else the output itself
// under its setting.
std::vector<OutputPart> outputParts(const std::shared_ptr<Output> &output, const std::string &setting);

} // namespace dlportio
