#include "tools/lumora-port/keyhold.h"

#include "port/simport.h"
#include "tools/lumora-port/portview.h"
#include "wiring/portwiring.h"

#include <cstdio>

void KeyHolder::apply(const KeyInput &input, std::uint64_t now)
{
    update(now);
    switch (input.kind) {
    case KeyInput::Kind::Press:
        held = Hold{input.key, std::nullopt, false};
        break;
    case KeyInput::Kind::Release:
        // The release of a long press's keys ends nothing: the long press runs its time.
        if (held && held->key == input.key && !held->until)
            held.reset();
        break;
    case KeyInput::Kind::Tap:
        // A plain terminal repeats a key held down: each repeat that comes
        // within the tap keeps the key held on, as long as it is not a long press.
        if (held && held->key == input.key && held->longPress)
            break;
        held = Hold{input.key, now + tapHoldNs, false};
        break;
    case KeyInput::Kind::LongPress:
        held = Hold{input.key, now + longPressHoldNs, true};
        break;
    default:
        break;
    }
}

void KeyHolder::update(std::uint64_t now)
{
    if (held && held->until && now >= *held->until)
        held.reset();
}

std::optional<int> KeyHolder::heldKey() const
{
    return held ? std::optional<int>(held->key) : std::nullopt;
}

std::optional<std::uint64_t> KeyHolder::releaseAt() const
{
    return held ? held->until : std::nullopt;
}

unsigned char KeyHolder::status() const
{
    if (!held)
        return portwiring::statusNoKey;
    return portwiring::statusWithKeyHeld(static_cast<portwiring::FrontPanelKey>(held->key));
}

std::string KeyHolder::describe(std::uint64_t now) const
{
    if (!held)
        return "none";
    std::string text = keyName(status());
    if (!held->until)
        return text + " (until released)";
    const double left = *held->until > now ? double(*held->until - now) / 1e9 : 0.0;
    char detail[64];
    std::snprintf(detail, sizeof detail, " (%s, %.1f s left)", held->longPress ? "long press" : "tap", left);
    return text + detail;
}
