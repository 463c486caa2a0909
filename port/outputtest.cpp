#include "port/outputtest.h"

#include "port/artnet.h"
#include "port/artnetdiscovery.h"
#include "port/dmxnetwork.h"
#include "port/dmxuniverse.h"
#include "port/drivers.h"
#include "port/playingoutputs.h"
#include "port/simport.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace dlportio {

namespace {

constexpr int lamps = 8;
constexpr int longestTestMs = 10'000;
// Art-Net nodes answer a poll within 3 s; most within a fraction of one.
constexpr int pollMs = 1000;
const std::string artNetScheme = "artnet:";

// The node (or network) an Art-Net setting sends to: "HOST[:PORT]".
std::optional<std::string> artNetTarget(const std::string &setting)
{
    const std::optional<SettingParts> parts = splitSetting(setting, artNetScheme);
    if (!parts)
        return std::nullopt;
    return parts->target;
}

} // namespace

OutputTest testOutput(const std::string &setting, int milliseconds)
{
    OutputTest test;
    bool playing = false;
    OutputProblem problem;
    const std::shared_ptr<Output> output = outputFor(setting, playing, problem);
    if (!output) {
        test.problem = problem;
        return test;
    }
    if (playing)
        setOutputUnderTest(output.get());
    const auto step = std::chrono::milliseconds(std::clamp(milliseconds, 0, longestTestMs) / lamps);
    for (int lamp = 0; lamp < lamps; ++lamp) {
        output->write(dataAddress, static_cast<unsigned char>(1u << lamp));
        std::this_thread::sleep_for(step);
    }
    output->write(dataAddress, 0);
    // The show's next step lights it again as the show has it.
    if (playing)
        setOutputUnderTest(nullptr);

    if (const std::optional<std::string> target = artNetTarget(setting)) {
        const ArtNetDiscovery answers = discoverArtNetNodes(*target, pollMs);
        test.polled = !answers.problem;
        test.nodesAnswered = int(answers.nodes.size());
        test.polledAddress = *target;
    }
    return test;
}

std::string describeOutputTest(const OutputTest &test)
{
    if (test.problem) {
        std::string text = "reason=" + test.problem->reason + "\ndetail=" + test.problem->detail + "\n";
        for (const auto &[name, value] : test.problem->arguments)
            text += name + "=" + value + "\n";
        return text;
    }
    std::string text = "lit=1\n";
    if (test.polled)
        text += "polled=" + test.polledAddress + "\nanswered=" + std::to_string(test.nodesAnswered) + "\n";
    return text;
}

} // namespace dlportio
