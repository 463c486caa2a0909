#include "port/combinedoutput.h"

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

bool claims(const std::string &setting)
{
    return !combinedParts(setting).empty();
}

// A part's problem is the combination's, its detail saying which part.
std::optional<OutputProblem> problem(const std::string &setting)
{
    const std::vector<std::string> parts = combinedParts(setting);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (parts[i] == parts[j])
                return OutputProblem{DLPORTIO_REASON_BAD_SETTING,
                                     "the output " + parts[i]
                                         + " is given twice (the form is OUTPUT+OUTPUT[+...], each output once)",
                                     {{DLPORTIO_ARGUMENT_FORM, "OUTPUT+OUTPUT[+...]"}}};
        }
        const Driver *driver = driverFor(parts[i]);
        if (std::optional<OutputProblem> wrong = driver->problem ? driver->problem(parts[i]) : std::nullopt) {
            wrong->detail = "in " + parts[i] + ": " + wrong->detail;
            return wrong;
        }
    }
    return std::nullopt;
}

// A part that cannot be used is said on standard error and left out; the
// others play on. When none can be used, the first one's problem is the
// combination's.
std::unique_ptr<Output> open(const std::string &setting, OutputProblem &)
{
    std::vector<OutputPart> outputs;
    std::vector<std::string> leftOut;  // why each part that cannot be used was left out
    std::unique_ptr<Output> firstUnusable;
    for (const std::string &part : combinedParts(setting)) {
        OutputProblem partProblem;
        std::unique_ptr<Output> output = driverFor(part)->open(part, partProblem);
        if (!output)
            output = std::make_unique<NoOutput>(partProblem);
        if (const std::optional<OutputProblem> problem = output->problem()) {
            leftOut.push_back(problem->detail);
            if (!firstUnusable)
                firstUnusable = std::move(output);
            continue;
        }
        outputs.push_back({part, std::move(output)});
    }
    if (outputs.empty())
        return firstUnusable;
    for (const std::string &why : leftOut)
        std::fprintf(stderr, "DLPortIO: %s; playing on the other outputs of %s\n", why.c_str(), setting.c_str());
    return std::make_unique<CombinedOutput>(std::move(outputs));
}

// Combinations are made by the user; each part lists itself.
void list(std::vector<OutputListing> &) {}

} // namespace

CombinedOutput::CombinedOutput(std::vector<OutputPart> parts) : playing(std::move(parts))
{
    for (const OutputPart &part : playing) {
        if (part.output->hasInputs()) {
            keys = part.output.get();
            break;
        }
    }
}

unsigned char CombinedOutput::read(unsigned long address)
{
    if (address == statusAddress)
        return keys ? keys->read(address) : statusNoKey;
    return playing.front().output->read(address);
}

void CombinedOutput::write(unsigned long address, unsigned char value)
{
    const Output *underTest = outputUnderTest().load();
    for (const OutputPart &part : playing) {
        if (part.output.get() != underTest)
            part.output->write(address, value);
    }
}

std::atomic<const Output *> &outputUnderTest()
{
    static std::atomic<const Output *> underTest{nullptr};
    return underTest;
}

std::optional<OutputProblem> CombinedOutput::problem() const
{
    std::optional<OutputProblem> first;
    for (const OutputPart &part : playing) {
        std::optional<OutputProblem> problem = part.output->problem();
        if (!problem)
            return std::nullopt;
        if (!first)
            first = std::move(problem);
    }
    return first;
}

std::vector<OutputPart> outputParts(const std::shared_ptr<Output> &output, const std::string &setting)
{
    if (const auto *combined = dynamic_cast<const CombinedOutput *>(output.get()))
        return combined->parts();
    return {{setting, output}};
}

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
