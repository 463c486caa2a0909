#include "remote/keyhold.h"

#include "engine/frontpanel.h"
#include "engine/sharedstate.h"

void KeyHold::press(const void *holder, unsigned char keyStatus)
{
    if (!isKeyCode(keyStatus))
        return;
    currentHolder = holder;
    heldStatus = keyStatus;
    renewedAtMs = clock();
    shared.heldKey.store(keyStatus);
}

void KeyHold::release(const void *holder)
{
    if (holder == nullptr || holder != currentHolder)
        return;
    currentHolder = nullptr;
    // Only the key this hold stored: nothing else writes it, but a store that
    // is not ours must stand.
    shared.heldKey.compareExchange(heldStatus, KeyCode::None);
}

void KeyHold::expire()
{
    if (currentHolder != nullptr && clock() - renewedAtMs >= leaseMs)
        release(currentHolder);
}
