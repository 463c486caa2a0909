#include "port/outputchoice.h"

#include "port/drivers.h"
#include "port/playingoutputs.h"
#include "port/ppdevdriver.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace dlportio {

namespace {

std::unique_ptr<Output> openSetting(const std::string &setting, std::string &driverName)
{
    const Driver *driver = driverFor(setting);
    if (!driver)
        return std::make_unique<NoOutput>(*settingProblem(setting));
    driverName = driver->name;
    OutputProblem problem;
    if (std::unique_ptr<Output> output = driver->open(setting, problem))
        return output;
    return std::make_unique<NoOutput>(problem);
}

// The first real port there is that this process cannot use: the reason the
// automatic choice ended on the simulated port although a port is there.
std::optional<ParallelPortLook> unusableParallelPort()
{
    for (ParallelPortLook &port : lookAtParallelPorts()) {
        if (port.problem)
            return std::move(port);
    }
    return std::nullopt;
}

std::string line(const std::string &key, const std::string &value)
{
    // A value is one line: a line break in a path would start a false key.
    std::string text = key + "=";
    for (char c : value)
        text += c == '\n' || c == '\r' ? ' ' : c;
    return text + "\n";
}

std::string flag(const std::string &key, bool value)
{
    return key + (value ? "=1\n" : "=0\n");
}

std::string argumentLines(const std::string &prefix, const ProblemArguments &arguments)
{
    std::string text;
    for (const auto &[name, value] : arguments)
        text += line(prefix + name, value);
    return text;
}

std::string problemLines(const std::string &prefix, const OutputProblem &problem)
{
    return line(prefix + "reason", problem.reason) + line(prefix + "detail", problem.detail)
        + argumentLines(prefix, problem.arguments);
}

const char *sourceName(ChoiceSource source)
{
    switch (source) {
    case ChoiceSource::Environment: return "environment";
    case ChoiceSource::ConfigFile: return "config-file";
    case ChoiceSource::Automatic: return "automatic";
    }
    return "automatic";
}

std::atomic<const OutputChoice *> made{nullptr};

} // namespace

std::unique_ptr<OutputChoice> makeOutputChoice(PortChoice choice, std::string &message)
{
    auto chosen = std::make_unique<OutputChoice>();
    chosen->choice = std::move(choice);
    chosen->setting = chosen->choice.setting.text();
    chosen->output = openSetting(chosen->setting, chosen->driver);

    if (chosen->choice.kind == ChoiceSource::Automatic) {
        // The automatic choice never ends on a port it cannot play: a real
        // port that failed after all (claimed by another in between) gives
        // way to the simulated port, and the operator learns of both.
        std::optional<OutputProblem> realProblem;
        std::string realPort;
        if (chosen->choice.setting.kind == PortSetting::Kind::Device) {
            realProblem = chosen->output->problem();
            realPort = chosen->choice.setting.path;
        } else if (std::optional<ParallelPortLook> port = unusableParallelPort()) {
            realProblem = port->problem;
            realPort = port->device;
        }
        if (realProblem) {
            chosen->fallbackFrom = realPort;
            chosen->fallbackProblem = realProblem;
            if (chosen->choice.setting.kind == PortSetting::Kind::Device) {
                chosen->choice.setting = PortSetting{PortSetting::Kind::Simulated,
                                                     defaultSimPath(std::getenv("XDG_RUNTIME_DIR"), getuid())};
                chosen->setting = chosen->choice.setting.text();
                chosen->output = openSetting(chosen->setting, chosen->driver);
            }
            message = "DLPortIO: " + realProblem->detail + ". Playing the simulated port "
                + chosen->choice.setting.path + " instead.";
        }
    }
    if (const std::optional<OutputProblem> problem = chosen->output->problem()) {
        if (!message.empty())
            message += "\n";
        message += "DLPortIO: " + problem->detail + ". No port access until the program is started again.";
    }
    return chosen;
}

const OutputChoice &chosenOutput()
{
    static const OutputChoice *const chosen = [] {
        PortChoice choice = choosePortFromEnvironment();
        for (const std::string &warning : choice.warnings)
            std::fprintf(stderr, "%s\n", warning.c_str());
        std::string message;
        OutputChoice *result = makeOutputChoice(std::move(choice), message).release();
        if (!message.empty())
            std::fprintf(stderr, "%s\n", message.c_str());
        startPlaying(*result);
        made.store(result, std::memory_order_release);
        return result;
    }();
    return *chosen;
}

const OutputChoice *chosenOutputIfMade()
{
    return made.load(std::memory_order_acquire);
}

std::string describeState(const OutputChoice &chosen, const PlayingNow &playing)
{
    const PortChoice &choice = chosen.choice;
    std::string text = line("setting", playing.setting) + line("driver", playing.driver)
        + line("source", playing.changed ? "program" : sourceName(choice.kind)) + line("config-file", choice.configPath);
    if (choice.stored)
        text += line("stored", *choice.stored);
    if (choice.environmentValue)
        text += line("environment", *choice.environmentValue);
    text += flag("environment-overrides", choice.kind == ChoiceSource::Environment);

    const std::optional<OutputProblem> &problem = playing.problem;
    text += flag("usable", !problem);
    if (problem)
        text += problemLines("", *problem);

    text += flag("fallback", chosen.fallbackFrom.has_value());
    if (chosen.fallbackFrom && chosen.fallbackProblem)
        text += line("fallback-from", *chosen.fallbackFrom) + problemLines("fallback-", *chosen.fallbackProblem);
    if (choice.environmentProblem)
        text += problemLines("environment-", *choice.environmentProblem);
    if (choice.storedProblem)
        text += problemLines("stored-", *choice.storedProblem);
    return text;
}

std::string describeOutputs(const PlayingNow *playing)
{
    std::vector<OutputListing> outputs;
    for (const Driver &driver : drivers())
        driver.list(outputs);

    // This process's own lock makes an output it plays look held: it is not.
    const bool plays = playing && !playing->problem;
    const auto isPlayed = [&](const std::string &setting) {
        return plays && std::find(playing->parts.begin(), playing->parts.end(), setting) != playing->parts.end();
    };
    std::vector<std::string> listed;
    for (OutputListing &output : outputs) {
        if (isPlayed(output.setting)) {
            if (!output.usable)
                output.detail = output.setting + ", played by this program";
            output.usable = true;
            output.reason.clear();
            output.arguments.clear();
            listed.push_back(output.setting);
        }
    }
    if (plays) {
        for (const std::string &part : playing->parts) {
            if (std::find(listed.begin(), listed.end(), part) == listed.end()) {
                const Driver *driver = driverFor(part);
                outputs.push_back({part, driver ? driver->name : playing->driver, true,
                                   "an output that this program plays"});
            }
        }
    }

    std::string text;
    for (const OutputListing &output : outputs) {
        if (!text.empty())
            text += "\n";
        text += line("setting", output.setting) + line("driver", output.driver) + flag("usable", output.usable)
            + flag("playing", isPlayed(output.setting));
        if (!output.usable)
            text += line("reason", output.reason.empty() ? DLPORTIO_REASON_UNUSABLE : output.reason);
        text += line("detail", output.detail) + argumentLines("", output.arguments)
            + argumentLines("", output.description);
    }
    return text;
}

} // namespace dlportio
