#pragma once

// The five front-panel keys as the panel offers them; the status byte that a set
// of held keys puts on the port's status lines is the simulated port's
// dlportio::statusWithKeysHeld.

#include "port/simport.h"
#include "wiring/portwiring.h"

using PanelKey = portwiring::FrontPanelKey;
constexpr int panelKeyCount = portwiring::frontPanelKeyCount;
// Which keys are held, indexed by PanelKey.
using HeldKeys = dlportio::HeldKeys;

constexpr int keyIndex(PanelKey key)
{
    return static_cast<int>(key);
}
