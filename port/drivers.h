#pragma once

// The drivers of the library: one per kind of output, each in a file of its
// own, all listed in one table (drivers.cpp). A port setting is handed to the
// first driver that claims it; adding a kind of output is adding a driver.

#include "port/output.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dlportio {

// One output that a driver can offer now, as a listing shows it.
struct OutputListing
{
    std::string setting;  // what to set to play on it, e.g. /dev/parport0
    std::string driver;   // the driver's name
    bool usable = false;  // this user may open it now
    std::string detail;   // one line: what it is, or why it cannot be used and the fix
    std::string reason = {};  // when not usable: a reason code (dlportioinfo.h)
    ProblemArguments arguments = {};  // and its arguments
    ProblemArguments description = {};  // what the device says of itself: vendor=, product=, serial=
};

// An output that cannot be used now, listed with why.
OutputListing unusableListing(const std::string &setting, const std::string &driver, const OutputProblem &problem);

struct Driver
{
    const char *name;  // "ppdev", "sim", ...
    const char *form;  // the settings it takes, for messages: "/dev/parportN"
    // Whether the setting names an output of this driver.
    bool (*claims)(const std::string &setting);
    // Opens the output the setting names. One that cannot be used comes back
    // as an output whose problem() says why, or as null with why in problem.
    std::unique_ptr<Output> (*open)(const std::string &setting, OutputProblem &problem);
    // Appends the outputs of this driver that exist now.
    void (*list)(std::vector<OutputListing> &outputs);
    // What is wrong with a setting that this driver claims, with the form it
    // takes in the detail and in form=; nothing when the setting is well
    // formed. Null for a driver whose claim is check enough.
    std::optional<OutputProblem> (*problem)(const std::string &setting) = nullptr;
};

// Every driver, in the order they are asked.
const std::vector<Driver> &drivers();

// The driver that claims the setting, or null.
const Driver *driverFor(const std::string &setting);

// The driver that claims the setting among those that check their settings
// (Driver::problem), or null. Asks neither sim nor ppdev, so that they can
// parse their own settings with parsePortSetting.
const Driver *checkingDriverFor(const std::string &setting);

// "OUTPUT+OUTPUT, sim, sim:/path, ... or /dev/parportN": every driver's form,
// for messages.
std::string settingForms();

// What is wrong with a setting: no driver takes it (bad-setting, with every
// driver's form), or the driver that takes it finds it malformed; nothing for
// a setting that a driver takes as it is.
std::optional<OutputProblem> settingProblem(const std::string &setting);

// The outputs of a setting that plays on several at once ("sim+artnet:..."),
// in order; empty for any other setting. Each part must be a setting that a
// driver claims, so a '+' inside a simulated port's file name still reads as
// one file when the rest is no setting.
std::vector<std::string> combinedParts(const std::string &setting);

} // namespace dlportio
