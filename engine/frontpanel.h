#pragma once

#include "engine/sharedstate.h"
#include "engine/portio.h"

#include <cstdint>

// The five front-panel keys as the status register shows them: each pulls one
// line low; any other byte (two keys at once, a port reading 0 on the unused
// bits) is no key code and does nothing.
namespace KeyCode {
using portwiring::FrontPanelKey;
using portwiring::statusWithKeyHeld;
constexpr unsigned char None = portwiring::statusNoKey;                          // 127, all lines high
constexpr unsigned char Reverse = statusWithKeyHeld(FrontPanelKey::Reverse);     // 63, Ack low
constexpr unsigned char DelayUp = statusWithKeyHeld(FrontPanelKey::DelayUp);     // 95, Paper-out low
constexpr unsigned char DelayReset = statusWithKeyHeld(FrontPanelKey::DelayReset);  // 111, Select low
constexpr unsigned char Sync = statusWithKeyHeld(FrontPanelKey::Sync);           // 119, Error low
constexpr unsigned char Effect = statusWithKeyHeld(FrontPanelKey::Effect);       // 255, Busy low (reads inverted)
}

// How long each key has been held, in ticks; all 0 at engine start and after
// every tick that reads no key.
struct KeyState
{
    bool reverseLatch = false;        // the reverse key has acted during this press
    std::uint8_t delayUpHold = 0;     // up to delayUpRepeatAfter + 1, then repeats every tick
    std::uint8_t delayResetHold = 0;  // wraps from 255 to 0
    std::uint8_t syncHold = 0;        // up to syncToggleAfter + 1
    std::uint8_t effectHold = 0;      // up to effectToggleAfter + 1
};

// The status byte the key scan reads this tick: a key held on the port's own
// lines wins; with none held there, the key held from the remote page
// (SharedState::heldKey), so that its presses and long presses act exactly as
// the panel's. A held value that is no key code reads as no key.
unsigned char panelStatus(unsigned char portStatus, const SharedState &shared);

// Whether status is the code of one of the five keys.
bool isKeyCode(unsigned char status);

// Acts on the key that this tick's status byte shows. The effect key also puts
// the engine's step position at 1.
void scanKeys(unsigned char status, SharedState &shared, PortIo &port, KeyState &keys,
              int &stepPosition);

// A tick that reads no key ends every press.
void releaseKeys(unsigned char status, KeyState &keys);

// The reverse, random-effect and synchro lamps from the shared state.
void refreshIndicators(SharedState &shared, PortIo &port);
