#pragma once

// Which port the library drives: the rules are described in
// port/dlportioinfo.h. The decision itself is a pure function, so that it can be
// checked without touching the environment or /dev.

#include "port/output.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dlportio {

struct PortSetting
{
    // Other: an output of another driver (artnet:, sacn:, dmxusb:) or
    // several outputs joined by '+'.
    enum class Kind { Simulated, Device, Other };
    Kind kind = Kind::Simulated;
    // The simulated-port file, the device node, or for Other the whole
    // setting, with "sim" parts written out as sim:/path.
    std::string path;

    // The setting as a driver takes it: sim:/path, the device node, or the
    // other driver's setting.
    std::string text() const { return kind == Kind::Simulated ? "sim:" + path : path; }
};

// "sim" (path = defaultSimPath), "sim:/path", an absolute device path, or a
// well-formed setting of another driver; nothing for anything else (including
// "sim:" with an empty path).
std::optional<PortSetting> parsePortSetting(const std::string &text, const std::string &defaultSimPath);

// The simulated port that a setting plays on: the setting itself, or the
// first part of a combined one that is a simulated port.
std::optional<PortSetting> simulatedPart(const PortSetting &setting, const std::string &defaultSimPath);

// The value of the last "port=" line of a configuration file, if any, without
// a trailing comment (a '#' after a blank).
std::optional<std::string> configuredPort(const std::string &configText);

enum class ChoiceSource { Environment, ConfigFile, Automatic };

struct PortChoice
{
    PortSetting setting;
    ChoiceSource kind = ChoiceSource::Automatic;
    std::string source;                 // where the setting came from, for messages
    std::vector<std::string> warnings;  // one line each, settings that were passed over

    // What the choice was made from, for a program that shows it.
    std::optional<std::string> environmentValue;  // DLPORTIO_PORT, when set and not empty
    std::string configPath;
    std::optional<std::string> stored;            // the configuration file's port=, if any
    // Why DLPORTIO_PORT, or the stored setting, was passed over.
    std::optional<OutputProblem> environmentProblem;
    std::optional<OutputProblem> storedProblem;
};

struct ChoiceInputs
{
    std::optional<std::string> environmentValue;  // DLPORTIO_PORT
    std::string configPath;
    std::optional<std::string> configText;        // nothing when the file is absent
    // Asked only when neither the variable nor the file gives a setting: the
    // first parallel port that can be played now.
    std::function<std::optional<std::string>()> firstOpenableDevice;
    std::string defaultSimPath;
};

PortChoice choosePort(const ChoiceInputs &inputs);

// $XDG_CONFIG_HOME/DLPortIO/port.conf, else $HOME/.config/DLPortIO/port.conf.
// Relative or empty XDG directories are ignored, as the XDG rules ask.
std::string configFilePath(const char *xdgConfigHome, const char *home);
// $XDG_RUNTIME_DIR/DLPortIO.sim, else /tmp/DLPortIO-<uid>.sim.
std::string defaultSimPath(const char *xdgRuntimeDir, unsigned uid);

// The choice from this process's environment, configuration file and /dev.
// A configuration file that is not a regular file (a FIFO, say) or cannot be
// read counts as none, with a warning.
PortChoice choosePortFromEnvironment();

} // namespace dlportio
