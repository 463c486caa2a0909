#include "tools/lumora-panel/panelkeys.h"

namespace {

constexpr unsigned char statusNoKey = 127;

// The status bit of each key's line, in PanelKey order.
constexpr unsigned char keyLineBit[panelKeyCount] = {64, 32, 16, 8, 128};

} // namespace

unsigned char statusForHeldKeys(const HeldKeys &held)
{
    unsigned char status = statusNoKey;
    for (int key = 0; key < panelKeyCount; ++key) {
        if (!held[key])
            continue;
        if (key == keyIndex(PanelKey::Effect))
            status |= keyLineBit[key];  // Busy reads inverted: low at the pin reads 1
        else
            status &= static_cast<unsigned char>(~keyLineBit[key]);
    }
    return status;
}
