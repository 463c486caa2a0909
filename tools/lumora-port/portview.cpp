#include "tools/lumora-port/portview.h"

#include "port/simport.h"
#include "wiring/portwiring.h"

#include <cstdio>

namespace {

struct NamedKey
{
    const char *name;
    portwiring::FrontPanelKey key;
};

constexpr NamedKey namedKeys[] = {
    {"reverse", portwiring::FrontPanelKey::Reverse},
    {"delay-up", portwiring::FrontPanelKey::DelayUp},
    {"delay-reset", portwiring::FrontPanelKey::DelayReset},
    {"sync", portwiring::FrontPanelKey::Sync},
    {"effect", portwiring::FrontPanelKey::Effect},
};

} // namespace

std::optional<unsigned char> keyStatus(const std::string &name)
{
    for (const NamedKey &named : namedKeys) {
        if (name == named.name)
            return portwiring::statusWithKeyHeld(named.key);
    }
    return std::nullopt;
}

std::string keyName(unsigned char status)
{
    if (status == portwiring::statusNoKey)
        return "none";
    for (const NamedKey &named : namedKeys) {
        if (status == portwiring::statusWithKeyHeld(named.key))
            return named.name;
    }
    return "unknown";
}

std::string lampRow(unsigned char data)
{
    std::string row;
    for (int lamp = 0; lamp < 8; ++lamp)
        row += (data >> lamp) & 1 ? "●" : "○";
    return row;
}

IndicatorLevels indicatorLevels(unsigned char control)
{
    using portwiring::IndicatorLine;
    return IndicatorLevels{
        portwiring::indicatorPinHigh(IndicatorLine::Reverse, control),
        portwiring::indicatorPinHigh(IndicatorLine::RandomEffect, control),
        portwiring::indicatorPinHigh(IndicatorLine::SyncPulse, control),
        portwiring::indicatorPinHigh(IndicatorLine::Synchro, control),
    };
}

std::string labelledLine(const std::string &label, const std::string &text)
{
    char padded[32];
    std::snprintf(padded, sizeof padded, "%-15s", label.c_str());
    return padded + text;
}

namespace {

std::string registerLine(const char *name, unsigned long address, unsigned char value)
{
    char label[32];
    std::snprintf(label, sizeof label, "%s %lu", name, address);
    char text[32];
    std::snprintf(text, sizeof text, "%3u  0x%02X", value, value);
    return labelledLine(label, text);
}

std::string level(bool high)
{
    return high ? "high" : "low";
}

} // namespace

std::vector<std::string> describePort(unsigned char data, unsigned char status, unsigned char control)
{
    const IndicatorLevels indicators = indicatorLevels(control);
    return {
        registerLine("data", portwiring::dataAddress, data),
        registerLine("status", portwiring::statusAddress, status),
        registerLine("control", portwiring::controlAddress, control),
        labelledLine("lamps", lampRow(data) + "  (lamp 1 at the left)"),
        labelledLine("reverse", level(indicators.reverse)),
        labelledLine("random effect", level(indicators.randomEffect)),
        labelledLine("sync pulse", level(indicators.syncPulse)),
        labelledLine("synchro", level(indicators.synchro)),
        labelledLine("key", keyName(status)),
    };
}

std::string lastWriteText(std::optional<unsigned long long> lastWriteNs, unsigned long long nowNs)
{
    if (!lastWriteNs)
        return "never";
    const unsigned long long ago = nowNs > *lastWriteNs ? nowNs - *lastWriteNs : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.3f s ago", double(ago) / 1e9);
    return text;
}

std::vector<std::string> portPicture(const dlportio::SimPort &port)
{
    std::vector<std::string> lines = describePort(port.data(), port.status(), port.control());
    lines.push_back(labelledLine("last write", lastWriteText(port.lastWriteNs(), dlportio::monotonicNowNs())));
    return lines;
}

void reportPortGone(const dlportio::SimPort &port)
{
    std::fprintf(stderr, "lumora-port: the simulated-port file %s was cut short (truncated, or its file system "
                         "is full); no simulated port there any more\n", port.path().c_str());
}
