#pragma once

// How the front panel is wired to the PC's parallel port: the registers, the
// five keys on the status lines and the four indicator lamps on the control
// lines. The engine, the driver library, the tools and the window all read the
// port through these facts, so they live here once, in plain C++ with no
// dependencies.
//
// The registers hold PC register values, not connector levels: the port
// inverts status bit 7 (Busy) and control bits 0, 1 and 3 (Strobe, Auto-feed,
// Select-in) between register and connector.

namespace portwiring {

// The PC's register addresses of the first parallel port (LPT1). Only the low
// 8 bits of a written value reach the port.
constexpr unsigned long dataAddress = 888;
constexpr unsigned long statusAddress = 889;
constexpr unsigned long controlAddress = 890;

// The five front-panel keys on the status lines.
enum class FrontPanelKey { Reverse, DelayUp, DelayReset, Sync, Effect };
constexpr int frontPanelKeyCount = 5;

// The status bit of each key's line: reverse on Ack (bit 6), delay-up on
// Paper-out (bit 5), delay-reset on Select (bit 4), sync on Error (bit 3),
// effect on Busy (bit 7).
constexpr unsigned char keyBit(FrontPanelKey key)
{
    constexpr unsigned char bits[frontPanelKeyCount] = {0x40, 0x20, 0x10, 0x08, 0x80};
    return bits[static_cast<int>(key)];
}

// Busy is the one status line that the port inverts: a key there that pulls
// its line low sets the bit.
constexpr bool keyInvertedAtPin(FrontPanelKey key)
{
    return key == FrontPanelKey::Effect;
}

// The status byte with no key held: every line pulled up, so the four plain
// key bits and the three unused low bits read 1 and Busy reads 0.
constexpr unsigned char statusNoKey = 127;

// The status byte while exactly this key is held: a held key pulls its line to
// ground.
constexpr unsigned char statusWithKeyHeld(FrontPanelKey key)
{
    return keyInvertedAtPin(key) ? static_cast<unsigned char>(statusNoKey | keyBit(key))
                                 : static_cast<unsigned char>(statusNoKey & ~keyBit(key));
}

// The four indicator lamps on the control lines, in the order of their lamps:
// reverse on Strobe (pin 1), random effect on Auto-feed (pin 14), sync pulse
// on Init (pin 16), synchro on Select-in (pin 17).
enum class IndicatorLine { Reverse, RandomEffect, SyncPulse, Synchro };
constexpr int indicatorLineCount = 4;

// Control bit i drives indicator line i.
constexpr unsigned char indicatorBit(IndicatorLine line)
{
    return static_cast<unsigned char>(1u << static_cast<int>(line));
}

// The control bits of all four lines: the low four; the rest are no lamps.
constexpr unsigned char indicatorBits = 0x0F;

// The port inverts control bits 0, 1 and 3 between register and pin; bit 2
// (Init) reads as it is.
constexpr bool indicatorInvertedAtPin(IndicatorLine line)
{
    return line != IndicatorLine::SyncPulse;
}

// The level at the line's connector pin for this control register value.
constexpr bool indicatorPinHigh(IndicatorLine line, unsigned char control)
{
    return ((control & indicatorBit(line)) != 0) != indicatorInvertedAtPin(line);
}

// The whole control register with all four indicator pins at one level. Bits
// 4..7 stay 0: bit 4 would enable the port's interrupt and bit 5 turn the data
// lines to input.
constexpr unsigned char controlWithAllIndicators(bool pinsHigh)
{
    unsigned char control = 0;
    for (int line = 0; line < indicatorLineCount; ++line) {
        const IndicatorLine indicator = static_cast<IndicatorLine>(line);
        if (pinsHigh != indicatorInvertedAtPin(indicator))
            control |= indicatorBit(indicator);
    }
    return control;
}

// The control register at power-on and in a new simulated port: all four
// indicator lines low.
constexpr unsigned char controlAllIndicatorsLow = controlWithAllIndicators(false);
constexpr unsigned char controlAllIndicatorsHigh = controlWithAllIndicators(true);
static_assert(controlAllIndicatorsLow == 11 && controlAllIndicatorsHigh == 4, "Strobe, Auto-feed, Select-in inverted");

} // namespace portwiring
