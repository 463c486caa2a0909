#include "engine/frontpanel.h"

#include "engine/enginevalues.h"
#include "engine/indicators.h"
#include "engine/keyholds.h"

namespace {

using KeyHold::delayResetToggleAfter;
using KeyHold::delayUpRepeatAfter;
using KeyHold::effectToggleAfter;
using KeyHold::syncToggleAfter;

// The delay-up key runs the delay 254, 255, 0, 1, ...
constexpr int delayUpWrapAbove = 254;
constexpr int syncFlashPeriods = 5;

void reverseKey(SharedState &shared, KeyState &keys)
{
    if (!keys.reverseLatch)
        shared.direction.update(reversedDirection);
    keys.reverseLatch = true;
}

// One more tick of delay; the lamps show the new delay as a bit pattern until
// the next step overwrites them (outputByte keeps the last step).
void delayStep(SharedState &shared, PortIo &port)
{
    const int delay = shared.delayTicks.update([](int ticks) {
        const int current = nonNegative(ticks);
        return current > delayUpWrapAbove ? 0 : current + 1;
    });
    port.write(PortRegister::Data, static_cast<unsigned char>(delay));
}

void delayUpKey(SharedState &shared, PortIo &port, KeyState &keys)
{
    if (keys.delayUpHold == 0) {
        delayStep(shared, port);
        keys.delayUpHold = 1;
    } else if (keys.delayUpHold <= delayUpRepeatAfter) {
        ++keys.delayUpHold;
    } else {
        delayStep(shared, port);
    }
}

void delayResetKey(SharedState &shared, KeyState &keys)
{
    if (keys.delayResetHold == 0) {
        shared.delayTicks.store(0);
        keys.delayResetHold = 1;
    } else if (shared.randomEffect.load() != 0 && keys.delayResetHold >= delayResetToggleAfter) {
        shared.randomDelay.update(toggledSwitch);
        keys.delayResetHold = 1;
    } else {
        ++keys.delayResetHold;  // from 255 to 0: the next tick acts as a new press
    }
}

// The sync and effect keys act at the press, then count the ticks of holding
// and act once more, as a long press, each time the count passes its limit.
enum class HoldStep { Press, Holding, LongPress };

HoldStep advanceHold(std::uint8_t &hold, int limit)
{
    if (hold == 0) {
        hold = 1;
        return HoldStep::Press;
    }
    if (hold <= limit) {
        ++hold;
        return HoldStep::Holding;
    }
    hold = 1;
    return HoldStep::LongPress;
}

void syncKey(SharedState &shared, PortIo &port, KeyState &keys)
{
    switch (advanceHold(keys.syncHold, syncToggleAfter)) {
    case HoldStep::Press:
        if (shared.synchro.load() != 0)
            shared.syncPulse.store(1);
        outDisp(port, Indicator::SyncPulse, 1);
        if (shared.syncPulse.load() != 0)
            shared.syncFlash.store(syncFlashPeriods);
        break;
    case HoldStep::LongPress:
        shared.synchro.update(toggledSwitch);
        break;
    case HoldStep::Holding:
        break;
    }
}

void effectKey(SharedState &shared, PortIo &port, KeyState &keys, int &stepPosition)
{
    switch (advanceHold(keys.effectHold, effectToggleAfter)) {
    case HoldStep::Press: {
        const int lastEffect = shared.effectCount.load() - 1;
        const int effect = shared.effectIndex.update([lastEffect](int index) {
            return (index < 0 || index >= lastEffect) ? 0 : index + 1;
        });
        // The whole control register: the indicator refresh of this tick
        // rewrites bits 0, 1 and 3, bit 2 stays until the tick's end. Bits 4..7
        // stay 0 for the high slots of the operator's own effects: bit 4 would
        // enable the port's interrupt and bit 5 turn the data lines to input,
        // and the indicator refresh keeps whatever it reads there.
        port.write(PortRegister::Control, static_cast<unsigned char>((effect / 2) & portwiring::indicatorBits));
        stepPosition = 1;
        break;
    }
    case HoldStep::LongPress:
        shared.randomEffect.update(toggledSwitch);
        break;
    case HoldStep::Holding:
        break;
    }
}

}

bool isKeyCode(unsigned char status)
{
    switch (status) {
    case KeyCode::Reverse:
    case KeyCode::DelayUp:
    case KeyCode::DelayReset:
    case KeyCode::Sync:
    case KeyCode::Effect:
        return true;
    default:
        return false;
    }
}

unsigned char panelStatus(unsigned char portStatus, const SharedState &shared)
{
    if (portStatus != KeyCode::None)
        return portStatus;
    const int held = shared.heldKey.load();
    if (held < 0 || held > 255 || !isKeyCode(static_cast<unsigned char>(held)))
        return KeyCode::None;
    return static_cast<unsigned char>(held);
}

void scanKeys(unsigned char status, SharedState &shared, PortIo &port, KeyState &keys,
              int &stepPosition)
{
    switch (status) {
    case KeyCode::Reverse:
        reverseKey(shared, keys);
        break;
    case KeyCode::DelayUp:
        delayUpKey(shared, port, keys);
        break;
    case KeyCode::DelayReset:
        delayResetKey(shared, keys);
        break;
    case KeyCode::Sync:
        syncKey(shared, port, keys);
        break;
    case KeyCode::Effect:
        effectKey(shared, port, keys, stepPosition);
        break;
    default:
        break;
    }
}

void releaseKeys(unsigned char status, KeyState &keys)
{
    if (status == KeyCode::None)
        keys = KeyState{};
}

void refreshIndicators(SharedState &shared, PortIo &port)
{
    outDisp(port, Indicator::Reverse, stepDirection(shared.direction.load()) < 0);
    outDisp(port, Indicator::RandomEffect, shared.randomEffect.load() != 0);
    outDisp(port, Indicator::Synchro, shared.synchro.load() != 0);
}
