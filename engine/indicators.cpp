#include "engine/indicators.h"

namespace {

// The port hardware inverts control bits 0, 1 and 3 between register and pin,
// so a high pin on those lines means a clear bit; bit 2 (Init) is not inverted.
struct IndicatorLine
{
    unsigned char bit;
    bool invertedAtPin;
};

constexpr IndicatorLine indicatorLines[] = {
    {0x01, true},   // 1: Strobe
    {0x02, true},   // 2: Auto-feed
    {0x04, false},  // 3: Init
    {0x08, true},   // 4: Select-in
};

// The whole register for all four lines high or low; bits 4..7 stay 0
// (port interrupt off, data lines driven).
constexpr unsigned char allLinesHigh = 4;
constexpr unsigned char allLinesLow = 11;

}

void outDisp(PortIo &port, unsigned char NSvet, unsigned char On)
{
    if (NSvet > Indicator::Synchro)
        return;
    const unsigned char current = port.read(PortRegister::Control);
    unsigned char next;
    if (NSvet == Indicator::All) {
        next = On ? allLinesHigh : allLinesLow;
    } else {
        const IndicatorLine line = indicatorLines[NSvet - 1];
        const bool setBit = (On != 0) != line.invertedAtPin;
        next = setBit ? (current | line.bit) : (current & ~line.bit);
    }
    port.write(PortRegister::Control, next);
}
