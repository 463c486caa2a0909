#pragma once

#include "engine/sharedstate.h"

// The keys of the settings store, spelled as earlier versions of Lumora wrote
// them: a renamed key would silently drop the operator's stored choice.
namespace SettingsKey {
inline constexpr char Organization[] = "Tarsk Inc.";
inline constexpr char Application[] = "Lumora";

inline constexpr char Geometry[] = "Geometry";                          // byte array
inline constexpr char AutoSave[] = "Auto Save Settings";                // bool
inline constexpr char EnableToolbar[] = "Enable Toolbar";               // bool
inline constexpr char SplitterState[] = "State Splitter pos range del"; // byte array

// The interface language, "ru" or "en". Written only when the operator picks
// one, so until then each start follows the system's locale; anything else
// stored reads as Russian.
inline constexpr char Language[] = "Language";

// Sound sync, written beside the keys above; absent keys mean off.
inline constexpr char SoundSync[] = "Sound Sync";                  // int: 1 on, 0 off
inline constexpr char SoundSyncInput[] = "Sound Sync Input";       // string: the input's key, empty = default
inline constexpr char SoundSyncDivision[] = "Sound Sync Division"; // int: beats per pulse, 1, 2 or 4
inline constexpr char SoundSyncSource[] = "Sound Sync Source";     // string: "sound", "link" or "tap"; absent = sound

// Remote control (settings/remotechoice.h); absent keys mean off, port 8470,
// no address chosen (127.0.0.1 only) and no paired device.
inline constexpr char RemoteControl[] = "Remote Control";                 // int: 1 on, 0 off
inline constexpr char RemoteControlPort[] = "Remote Control Port";        // int: TCP port
inline constexpr char RemoteControlAddresses[] = "Remote Control Addresses"; // string list: IP addresses
// An array of the paired devices: id, name, paired at, and the SHA-256 of
// the device's token (never the token itself).
inline constexpr char RemoteControlDevices[] = "Remote Control Devices";
}

// One stored integer of the shared control state.
struct IntegerSetting
{
    const char *key;
    SharedInt SharedState::*variable;
};

// The fourteen stored integers, in the order the store writes them (between
// "Enable Toolbar" and "State Splitter pos range del").
inline constexpr IntegerSetting integerSettings[] = {
    {"Effect", &SharedState::effectIndex},
    {"Delay", &SharedState::delayTicks},
    {"Random Delay", &SharedState::randomDelay},
    {"Revers", &SharedState::direction},
    {"Random Effect", &SharedState::randomEffect},
    {"Maska Out Pin", &SharedState::outMask},
    {"Random Effect Counter", &SharedState::randomEffectCounter},
    {"Stroboskop", &SharedState::stroboscope},
    {"Delay Stroboskop", &SharedState::strobeDelayMs},
    {"Start", &SharedState::running},
    {"Synchro", &SharedState::synchro},
    {"Takting Generator", &SharedState::clockGenerator},
    {"Minimum Random Delay", &SharedState::minRandomDelay},
    {"Maximum Random Delay", &SharedState::maxRandomDelay},
};
