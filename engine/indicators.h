#pragma once

#include "engine/portio.h"

// The four indicator lamps on the control register, numbered as outDisp takes
// them; All sets the whole register at once.
namespace Indicator {
constexpr unsigned char All = 0;
constexpr unsigned char Reverse = 1;       // Strobe, pin 1
constexpr unsigned char RandomEffect = 2;  // Auto-feed, pin 14
constexpr unsigned char SyncPulse = 3;     // Init, pin 16
constexpr unsigned char Synchro = 4;       // Select-in, pin 17
}

// Sets indicator line NSvet (1..4) to the pin level On (non-zero: high), or all
// four lines (NSvet 0), by a read-modify-write of the control register. NSvet 5
// or more touches the port not at all.
void outDisp(PortIo &port, unsigned char NSvet, unsigned char On);
