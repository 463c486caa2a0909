#include "port/dmxuniverse.h"

#include "port/simport.h"

#include <algorithm>

namespace dlportio {

DmxSlots dmxSlots(const DmxMapping &mapping, unsigned char data, unsigned char control)
{
    DmxSlots levels{};
    const auto levelFor = [&](bool lit) { return static_cast<unsigned char>(lit ? mapping.level : 0); };
    for (int lamp = 0; lamp < 8; ++lamp)
        levels[mapping.channel - 1 + lamp] = levelFor((data >> lamp) & 1);
    if (mapping.indicators) {
        for (int line = 0; line < indicatorLineCount; ++line)
            levels[mapping.channel + 7 + line] = levelFor(indicatorPinHigh(IndicatorLine(line), control));
    }
    return levels;
}

std::optional<SettingOptions> SettingOptions::parse(const std::string &query, std::string &problem)
{
    SettingOptions parsed;
    if (query.empty())
        return parsed;
    std::size_t start = 0;
    while (start <= query.size()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos || equals == 0) {
            problem = "\"" + pair + "\" is not an option of the form key=value";
            return std::nullopt;
        }
        const std::string key = pair.substr(0, equals);
        for (const auto &option : parsed.options) {
            if (option.first == key) {
                problem = "the option " + key + " is given twice";
                return std::nullopt;
            }
        }
        parsed.options.emplace_back(key, pair.substr(equals + 1));
        start = end + 1;
    }
    return parsed;
}

bool SettingOptions::take(const std::string &key, int low, int high, int &value, std::string &problem)
{
    const auto found = std::find_if(options.begin(), options.end(),
                                    [&](const auto &option) { return option.first == key; });
    if (found == options.end())
        return true;
    const std::string text = found->second;
    options.erase(found);

    const bool digits = !text.empty() && text.size() <= 6 && text.find_first_not_of("0123456789") == std::string::npos;
    const int number = digits ? std::stoi(text) : -1;
    if (!digits || number < low || number > high) {
        problem = key + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high)
            + ", not \"" + text + "\"";
        return false;
    }
    value = number;
    return true;
}

bool SettingOptions::takeMapping(DmxMapping &mapping, std::string &problem)
{
    int indicators = mapping.indicators ? 1 : 0;
    if (!take("indicators", 0, 1, indicators, problem) || !take("level", 1, 255, mapping.level, problem))
        return false;
    mapping.indicators = indicators == 1;
    // The eight lamps, and the four indicator lines after them, must fit in
    // the universe.
    const int lastFirstChannel = dmxSlotCount - (mapping.indicators ? 11 : 7);
    if (!take("channel", 1, lastFirstChannel, mapping.channel, problem)) {
        if (mapping.indicators)
            problem += " (with indicators=1 the twelve channels must fit in 512)";
        return false;
    }
    return true;
}

bool SettingOptions::allTaken(std::string &problem) const
{
    if (options.empty())
        return true;
    problem = "unknown option \"" + options.front().first + "\"";
    return false;
}

std::optional<SettingParts> splitSetting(const std::string &setting, const std::string &scheme)
{
    if (setting.compare(0, scheme.size(), scheme) != 0)
        return std::nullopt;
    const std::string rest = setting.substr(scheme.size());
    const std::size_t question = rest.find('?');
    if (question == std::string::npos)
        return SettingParts{rest, {}};
    return SettingParts{rest.substr(0, question), rest.substr(question + 1)};
}

unsigned char DmxRegisters::read(unsigned long address) const
{
    switch (address) {
    case dataAddress: return data.load(std::memory_order_relaxed);
    case controlAddress: return control.load(std::memory_order_relaxed);
    default: return unreachableRead(address);
    }
}

bool DmxRegisters::write(const DmxMapping &mapping, unsigned long address, unsigned char value)
{
    if (address == dataAddress) {
        data.store(value, std::memory_order_relaxed);
        return true;
    }
    if (address != controlAddress)
        return false;
    const unsigned char before = control.exchange(value, std::memory_order_relaxed);
    if (!mapping.indicators)
        return false;
    for (int line = 0; line < indicatorLineCount; ++line) {
        if (indicatorPinHigh(IndicatorLine(line), before) != indicatorPinHigh(IndicatorLine(line), value))
            return true;
    }
    return false;
}

DmxSlots DmxRegisters::levels(const DmxMapping &mapping) const
{
    return dmxSlots(mapping, data.load(std::memory_order_relaxed), control.load(std::memory_order_relaxed));
}

} // namespace dlportio
