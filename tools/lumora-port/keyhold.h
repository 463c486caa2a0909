#pragma once

// Which front-panel key lumora-port watch holds, from the keys typed and the
// time: held until its release where the terminal reports releases, for a tap
// otherwise, for the long press with Shift. Times are CLOCK_MONOTONIC ns,
// passed in, so the holds can be followed without waiting.

#include "tools/lumora-port/keyinput.h"

#include <cstdint>
#include <optional>
#include <string>

constexpr std::uint64_t tapHoldNs = 150000000;         // 150 ms: a plain terminal's key press
constexpr std::uint64_t longPressHoldNs = 2000000000;  // 2 s: long enough for every long-press action

class KeyHolder
{
public:
    // Applies one key event at time now.
    void apply(const KeyInput &input, std::uint64_t now);
    // Ends a timed hold whose time is up.
    void update(std::uint64_t now);
    // Lets go of any key (the end of watch, a suspend).
    void releaseAll() { held.reset(); }

    // The key held now (0 to 4), if any.
    std::optional<int> heldKey() const;
    // When a timed hold ends (none while a key is held until its release).
    std::optional<std::uint64_t> releaseAt() const;
    // The status byte the held key puts on the port (no key: 127).
    unsigned char status() const;
    // e.g. "sync (until released)", "effect (long press, 1.4 s left)", "none".
    std::string describe(std::uint64_t now) const;

private:
    struct Hold
    {
        int key;
        std::optional<std::uint64_t> until;  // none: until the key's release
        bool longPress;
    };
    std::optional<Hold> held;
};
