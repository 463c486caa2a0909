// Several outputs played at once: "sim+artnet:10.0.0.50?universe=3",
// "/dev/parport0+sacn:multicast". Every write goes to each of them; the keys
// come from the first one that has any.

#include "port/drivers.h"
#include "port/simport.h"

#include <cstdio>

namespace dlportio {

namespace {

const char separator = '+';

std::vector<std::string> splitAtSeparators(const std::string &setting)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t plus = setting.find(separator); plus != std::string::npos;
         start = plus + 1, plus = setting.find(separator, start))
        parts.push_back(setting.substr(start, plus - start));
    parts.push_back(setting.substr(start));
    return parts;
}

class CombinedOutput final : public Output
{
public:
    explicit CombinedOutput(std::vector<std::unique_ptr<Output>> outputs) : outputs(std::move(outputs))
    {
        for (const auto &output : this->outputs) {
            if (output->hasInputs()) {
                keys = output.get();
                break;
            }
        }
    }

    unsigned char read(unsigned long address) override
    {
        if (address == statusAddress)
            return keys ? keys->read(address) : statusNoKey;
        return outputs.front()->read(address);
    }

    void write(unsigned long address, unsigned char value) override
    {
        for (const auto &output : outputs)
            output->write(address, value);
    }

    bool hasInputs() const override { return keys != nullptr; }

    // Plays while any of its outputs does (a simulated-port file cut short
    // ends only that part).
    std::optional<OutputProblem> problem() const override
    {
        std::optional<OutputProblem> first;
        for (const auto &output : outputs) {
            std::optional<OutputProblem> problem = output->problem();
            if (!problem)
                return std::nullopt;
            if (!first)
                first = std::move(problem);
        }
        return first;
    }

private:
    std::vector<std::unique_ptr<Output>> outputs;
    Output *keys = nullptr;  // the first output with keys behind its status register
};

bool claims(const std::string &setting)
{
    return !combinedParts(setting).empty();
}

std::string problem(const std::string &setting)
{
    const std::vector<std::string> parts = combinedParts(setting);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (parts[i] == parts[j])
                return "the output " + parts[i] + " is given twice (the form is OUTPUT+OUTPUT[+...], each output once)";
        }
        const Driver *driver = driverFor(parts[i]);
        if (const std::string wrong = driver->problem ? driver->problem(parts[i]) : std::string(); !wrong.empty())
            return "in " + parts[i] + ": " + wrong;
    }
    return {};
}

// A part that cannot be used is said on standard error and left out; the
// others play on. When none can be used, the first one's problem is the
// combination's.
std::unique_ptr<Output> open(const std::string &setting, std::string &error)
{
    std::vector<std::unique_ptr<Output>> outputs;
    std::vector<std::string> leftOut;  // why each part that cannot be used was left out
    std::unique_ptr<Output> firstUnusable;
    for (const std::string &part : combinedParts(setting)) {
        std::string partError;
        std::unique_ptr<Output> output = driverFor(part)->open(part, partError);
        const std::optional<OutputProblem> problem = output ? output->problem() : std::nullopt;
        if (output && !problem) {
            outputs.push_back(std::move(output));
            continue;
        }
        leftOut.push_back(problem ? problem->detail : partError);
        if (output && !firstUnusable)
            firstUnusable = std::move(output);
    }
    if (outputs.empty()) {
        if (firstUnusable)
            return firstUnusable;
        error = "none of the outputs of " + setting + " can be used";
        return nullptr;
    }
    for (const std::string &why : leftOut)
        std::fprintf(stderr, "DLPortIO: %s; playing on the other outputs of %s\n", why.c_str(), setting.c_str());
    return std::make_unique<CombinedOutput>(std::move(outputs));
}

// Combinations are made by the user; each part lists itself.
void list(std::vector<OutputListing> &) {}

} // namespace

std::vector<std::string> combinedParts(const std::string &setting)
{
    if (setting.find(separator) == std::string::npos)
        return {};
    std::vector<std::string> parts = splitAtSeparators(setting);
    for (const std::string &part : parts) {
        const Driver *driver = part.empty() ? nullptr : driverFor(part);
        if (!driver)
            return {};
    }
    return parts;
}

extern const Driver combinedDriver{"combined", "OUTPUT+OUTPUT", claims, open, list, problem};

} // namespace dlportio
