#pragma once

// What every DMX output of the library shares: how the port's registers become
// the levels of a DMX universe, the options that a DMX setting takes after its
// '?', and the registers that an output without a connector of its own keeps.

#include "port/output.h"

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dlportio {

constexpr int dmxSlotCount = 512;
// The levels of one universe: slot i is DMX channel i + 1.
using DmxSlots = std::array<unsigned char, dmxSlotCount>;

// Where the lamps land in the universe, and how bright a lit one is.
struct DmxMapping
{
    int channel = 1;          // lamp i (data bit i-1) is channel + i - 1
    int level = 255;          // a lit lamp's level; a dark one sends 0
    bool indicators = false;  // the four indicator lines on channel + 8 .. channel + 11

    // The highest channel the mapping uses.
    int lastChannel() const { return channel + (indicators ? 11 : 7); }
};

// The universe for these register values: the eight lamps from the data
// register, the indicator lines (their connector levels, lit when high) from
// the control register; every other slot 0.
DmxSlots dmxSlots(const DmxMapping &mapping, unsigned char data, unsigned char control);

// The options after a setting's '?': "key=value&key=value", each key at most
// once, every value a whole number.
class SettingOptions
{
public:
    // Nothing, with the reason in problem, when the text is not of that form.
    static std::optional<SettingOptions> parse(const std::string &query, std::string &problem);

    // Takes the option key as a whole number from low to high; keeps value as
    // it is when the option is absent. False, with the reason in problem, when
    // the value is not such a number.
    bool take(const std::string &key, int low, int high, int &value, std::string &problem);
    // The mapping's options: channel (1..505, or 1..501 with indicators),
    // level (1..255), indicators (0 or 1).
    bool takeMapping(DmxMapping &mapping, std::string &problem);
    // False, naming it in problem, when an option was given that nothing took.
    bool allTaken(std::string &problem) const;

private:
    std::vector<std::pair<std::string, std::string>> options;  // not yet taken
};

// "scheme:TARGET?OPTIONS" split after the scheme: the target and the options
// (empty when there is no '?').
struct SettingParts
{
    std::string target;
    std::string query;
};
// Nothing when the setting does not start with scheme (e.g. "artnet:").
std::optional<SettingParts> splitSetting(const std::string &setting, const std::string &scheme);

// How a DMX driver reads its settings: parse gives the setting, or what is
// wrong with it in problem's detail (its reason is bad-setting unless parse
// names another); claims, the table's check and the driver's open add the
// form the setting takes.
template <typename Setting>
struct DmxSettingReader
{
    const char *scheme;  // "artnet:"
    const char *form;    // "artnet:HOST[:PORT][?universe=U&...]"
    std::optional<Setting> (*parse)(const std::string &setting, OutputProblem &problem);

    bool claims(const std::string &setting) const { return splitSetting(setting, scheme).has_value(); }

    // Nothing, with what is wrong and the form in problem, for a malformed setting.
    std::optional<Setting> read(const std::string &setting, OutputProblem &problem) const
    {
        problem = OutputProblem{DLPORTIO_REASON_BAD_SETTING, {}};
        std::optional<Setting> parsed = parse(setting, problem);
        if (!parsed) {
            problem.detail += std::string(" (the form is ") + form + ")";
            problem.arguments.emplace_back(DLPORTIO_ARGUMENT_FORM, form);
        }
        return parsed;
    }

    // Nothing for a well-formed setting.
    std::optional<OutputProblem> problem(const std::string &setting) const
    {
        OutputProblem problem;
        if (read(setting, problem))
            return std::nullopt;
        return problem;
    }
};

// The registers of an output that has no connector: data and control read
// back what was last written, the status register reads as no key pressed.
// Written by the engine thread, read by a library thread that sends them.
class DmxRegisters
{
public:
    unsigned char read(unsigned long address) const;
    // Stores a write. True when the write is to go out at once: every data
    // write, and a control write that changes the indicator lines the mapping
    // sends.
    bool write(const DmxMapping &mapping, unsigned long address, unsigned char value);
    DmxSlots levels(const DmxMapping &mapping) const;

private:
    std::atomic<unsigned char> data{0};
    std::atomic<unsigned char> control{portwiring::controlAllIndicatorsLow};  // as at power-on
};

} // namespace dlportio
