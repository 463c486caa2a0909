#include "port/portchoice.h"

#include "port/configfile.h"
#include "port/drivers.h"
#include "port/ppdevdriver.h"

#include <cstdlib>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace dlportio {

namespace {

std::string trimmed(const std::string &text)
{
    const char *blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// "/dev/parport0   # my LPT1" -> "/dev/parport0   ": a '#' after a blank
// starts a comment; one inside a word ("sim:/tmp/a#b.sim") is part of it.
std::string withoutTrailingComment(const std::string &value)
{
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] == '#' && (value[i - 1] == ' ' || value[i - 1] == '\t'))
            return value.substr(0, i);
    }
    return value;
}

bool isAbsoluteDirectory(const char *path)
{
    return path && path[0] == '/';
}

std::string invalidSettingWarning(const std::string &source, const std::string &value)
{
    if (const Driver *driver = checkingDriverFor(value))
        return "DLPortIO: " + source + " gives \"" + value + "\": " + driver->problem(value)->detail + "; ignoring it";
    return "DLPortIO: " + source + " gives \"" + value + "\", which is none of " + settingForms()
        + "; ignoring it";
}

// The setting with every "sim" part written out, so that tools and the
// library agree on the file even when XDG_RUNTIME_DIR differs between them.
std::string withSimulatedPathsResolved(const std::string &text, const std::string &defaultSimPath)
{
    const std::vector<std::string> parts = combinedParts(text);
    if (parts.empty())
        return text;
    std::string resolved;
    for (const std::string &part : parts) {
        if (!resolved.empty())
            resolved += '+';
        resolved += part == "sim" ? "sim:" + defaultSimPath : part;
    }
    return resolved;
}

} // namespace

std::optional<PortSetting> parsePortSetting(const std::string &text, const std::string &defaultSimPath)
{
    if (const Driver *driver = checkingDriverFor(text)) {
        if (driver->problem(text))
            return std::nullopt;
        return PortSetting{PortSetting::Kind::Other, withSimulatedPathsResolved(text, defaultSimPath)};
    }
    if (text == "sim")
        return PortSetting{PortSetting::Kind::Simulated, defaultSimPath};
    const std::string simPrefix = "sim:";
    if (text.compare(0, simPrefix.size(), simPrefix) == 0) {
        const std::string path = text.substr(simPrefix.size());
        if (path.empty())
            return std::nullopt;
        return PortSetting{PortSetting::Kind::Simulated, path};
    }
    if (text.size() > 1 && text[0] == '/')
        return PortSetting{PortSetting::Kind::Device, text};
    return std::nullopt;
}

std::optional<PortSetting> simulatedPart(const PortSetting &setting, const std::string &defaultSimPath)
{
    if (setting.kind != PortSetting::Kind::Other)
        return setting.kind == PortSetting::Kind::Simulated ? std::optional<PortSetting>(setting) : std::nullopt;
    for (const std::string &part : combinedParts(setting.path)) {
        const auto parsed = parsePortSetting(part, defaultSimPath);
        if (parsed && parsed->kind == PortSetting::Kind::Simulated)
            return parsed;
    }
    return std::nullopt;
}

std::optional<std::string> configuredPort(const std::string &configText)
{
    std::optional<std::string> port;
    std::istringstream lines(configText);
    std::string line;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        if (trimmed(line.substr(0, equals)) == "port")
            port = trimmed(withoutTrailingComment(line.substr(equals + 1)));
    }
    return port;
}

PortChoice choosePort(const ChoiceInputs &inputs)
{
    PortChoice choice;
    if (inputs.environmentValue && !inputs.environmentValue->empty())
        choice.environmentValue = inputs.environmentValue;
    choice.configPath = inputs.configPath;
    if (inputs.configText)
        choice.stored = configuredPort(*inputs.configText);

    if (inputs.environmentValue && !inputs.environmentValue->empty()) {
        const std::string &value = *inputs.environmentValue;
        if (auto setting = parsePortSetting(value, inputs.defaultSimPath)) {
            choice.setting = *setting;
            choice.source = "DLPORTIO_PORT";
            choice.kind = ChoiceSource::Environment;
            return choice;
        }
        choice.warnings.push_back(invalidSettingWarning("DLPORTIO_PORT", value));
        choice.environmentProblem = settingProblem(value);
    }

    if (inputs.configText) {
        if (auto value = configuredPort(*inputs.configText)) {
            if (auto setting = parsePortSetting(*value, inputs.defaultSimPath)) {
                choice.setting = *setting;
                choice.source = inputs.configPath;
                choice.kind = ChoiceSource::ConfigFile;
                return choice;
            }
            choice.warnings.push_back(invalidSettingWarning(inputs.configPath, *value));
            choice.storedProblem = settingProblem(*value);
        }
    }

    if (inputs.firstOpenableDevice) {
        if (auto device = inputs.firstOpenableDevice()) {
            choice.setting = PortSetting{PortSetting::Kind::Device, *device};
            choice.source = "the first parallel port that could be opened";
            return choice;
        }
    }

    choice.setting = PortSetting{PortSetting::Kind::Simulated, inputs.defaultSimPath};
    choice.source = "the default (no parallel port found)";
    return choice;
}

std::string configFilePath(const char *xdgConfigHome, const char *home)
{
    std::string base;
    if (isAbsoluteDirectory(xdgConfigHome)) {
        base = xdgConfigHome;
    } else {
        if (isAbsoluteDirectory(home)) {
            base = home;
        } else if (const passwd *user = getpwuid(getuid()); user && isAbsoluteDirectory(user->pw_dir)) {
            base = user->pw_dir;
        } else {
            base = "/";
        }
        base += "/.config";
    }
    return base + "/DLPortIO/port.conf";
}

std::string defaultSimPath(const char *xdgRuntimeDir, unsigned uid)
{
    if (isAbsoluteDirectory(xdgRuntimeDir))
        return std::string(xdgRuntimeDir) + "/DLPortIO.sim";
    return "/tmp/DLPortIO-" + std::to_string(uid) + ".sim";
}

namespace {

std::optional<std::string> firstUsableParallelPort()
{
    for (const ParallelPortLook &port : lookAtParallelPorts()) {
        if (!port.problem)
            return port.device;
    }
    return std::nullopt;
}

} // namespace

PortChoice choosePortFromEnvironment()
{
    ChoiceInputs inputs;
    if (const char *value = std::getenv("DLPORTIO_PORT"))
        inputs.environmentValue = value;
    inputs.configPath = configFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    const ConfigText config = readConfigFile(inputs.configPath);
    inputs.configText = config.text;
    inputs.firstOpenableDevice = firstUsableParallelPort;
    inputs.defaultSimPath = defaultSimPath(std::getenv("XDG_RUNTIME_DIR"), getuid());
    PortChoice choice = choosePort(inputs);
    if (!config.problem.empty())
        choice.warnings.insert(choice.warnings.begin(),
                               "DLPortIO: " + inputs.configPath + " is " + config.problem + "; going on without it");
    return choice;
}

} // namespace dlportio
