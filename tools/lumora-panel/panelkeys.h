#pragma once

// The five front-panel keys as the panel offers them, and the status byte that
// a set of held keys puts on the port's status lines.

#include <bitset>

enum class PanelKey { Reverse, DelayUp, DelayReset, Sync, Effect };
constexpr int panelKeyCount = 5;

// Which keys are held, indexed by PanelKey.
using HeldKeys = std::bitset<panelKeyCount>;

constexpr int keyIndex(PanelKey key)
{
    return static_cast<int>(key);
}

// What the status register reads while exactly these keys are held, as the
// wiring makes it: every line is pulled up (127 with no key), a key pulls its
// line to ground. Four keys sit on lines that read as they are (Ack bit 6,
// Paper-out bit 5, Select bit 4, Error bit 3: a held key clears its bit); the
// effect key sits on Busy, which the port inverts, so holding it sets bit 7.
unsigned char statusForHeldKeys(const HeldKeys &held);
