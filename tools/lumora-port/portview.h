#pragma once

// How lumora-port shows the simulated port: the lamps on the data lines, the
// indicator lamps on the control lines and the front-panel key on the status
// lines, as the operator would see them on the connector.

#include <optional>
#include <string>
#include <vector>

namespace dlportio {
class SimPort;
}

// The status byte while only the key of this name (reverse, delay-up,
// delay-reset, sync, effect) is pressed.
std::optional<unsigned char> keyStatus(const std::string &name);
// none, a key's name, or unknown (two keys at once, or a byte no key makes).
std::string keyName(unsigned char status);

// Eight lamps, lamp 1 (bit 0) at the left: ● lit, ○ dark.
std::string lampRow(unsigned char data);

// The indicator lines at the connector: true = pin high (indicator on).
struct IndicatorLevels
{
    bool reverse;       // control bit 0, inverted by the port
    bool randomEffect;  // control bit 1, inverted by the port
    bool syncPulse;     // control bit 2
    bool synchro;       // control bit 3, inverted by the port
};
IndicatorLevels indicatorLevels(unsigned char control);

// "label          text": the label in a column of its own.
std::string labelledLine(const std::string &label, const std::string &text);

// The registers, lamps, indicators and key, one line each.
std::vector<std::string> describePort(unsigned char data, unsigned char status, unsigned char control);

// "never", or how long ago the last write was, e.g. "1.234 s ago".
std::string lastWriteText(std::optional<unsigned long long> lastWriteNs, unsigned long long nowNs);

// describePort of the port as it is now, and when it was last written.
std::vector<std::string> portPicture(const dlportio::SimPort &port);

// A simulated-port file cut short under the tool (truncated, or its file
// system full): says so on standard error. What it showed last is all there was.
void reportPortGone(const dlportio::SimPort &port);
