#pragma once

#include "engine/portio.h"

// The four indicator lamps on the control register (portwiring::IndicatorLine),
// numbered as outDisp takes them: line i is i + 1; All sets the whole register
// at once.
namespace Indicator {
constexpr unsigned char number(portwiring::IndicatorLine line)
{
    return static_cast<unsigned char>(static_cast<int>(line) + 1);
}
constexpr unsigned char All = 0;
constexpr unsigned char Reverse = number(portwiring::IndicatorLine::Reverse);            // 1, Strobe
constexpr unsigned char RandomEffect = number(portwiring::IndicatorLine::RandomEffect);  // 2, Auto-feed
constexpr unsigned char SyncPulse = number(portwiring::IndicatorLine::SyncPulse);        // 3, Init
constexpr unsigned char Synchro = number(portwiring::IndicatorLine::Synchro);            // 4, Select-in
}

// Sets indicator line NSvet (1..4) to the pin level On (non-zero: high), or all
// four lines (NSvet 0), by a read-modify-write of the control register. NSvet 5
// or more touches the port not at all.
void outDisp(PortIo &port, unsigned char NSvet, unsigned char On);
