#pragma once

// What must hold after every engine tick, whatever the window stored and
// whatever the status lines showed. Each check returns what is wrong, or an
// empty string when all is well, so the stress test can count failures and
// the fuzz targets can abort on the first one.

#include "engine/sharedstate.h"
#include "engine/effecttable.h"
#include "engine/enginetick.h"

#include <initializer_list>
#include <string>

namespace EngineLimits {
// The hold counters stop at these counts: the sync key toggles synchro at the
// 202nd tick of a press, the effect key random effect at the 130th, and the
// delay-up key repeats from the 34th. delayResetHold wraps at 255 by its type.
constexpr int delayUpHoldMax = 33;
constexpr int syncHoldMax = 201;
constexpr int effectHoldMax = 129;
// The engine sets a flash countdown to 5 at most; the refresh counts it to 0.
constexpr int flashMax = 5;
}

inline std::string outOfRange(const char *name, long value, long low, long high)
{
    if (value >= low && value <= high)
        return {};
    return std::string(name) + " = " + std::to_string(value) + ", outside " + std::to_string(low)
        + ".." + std::to_string(high);
}

inline std::string notSwitch(const char *name, int value)
{
    return outOfRange(name, value, 0, 1);
}

inline std::string notDirection(int direction)
{
    return direction == 1 || direction == -1 ? std::string() : "direction = " + std::to_string(direction);
}

// The first of several checks that found something wrong.
inline std::string firstBroken(std::initializer_list<std::string> checks)
{
    for (const std::string &broken : checks) {
        if (!broken.empty())
            return broken;
    }
    return {};
}

// The key state and the step position: the step position indexes the effect's
// slot, so it must stay within the slot.
inline std::string brokenLoopState(const EngineLoopState &state)
{
    return firstBroken({outOfRange("delayUpHold", state.keys.delayUpHold, 0, EngineLimits::delayUpHoldMax),
                        outOfRange("syncHold", state.keys.syncHold, 0, EngineLimits::syncHoldMax),
                        outOfRange("effectHold", state.keys.effectHold, 0, EngineLimits::effectHoldMax),
                        outOfRange("stepPosition", state.stepPosition, 0, EffectTable::maxSteps)});
}

// A flash countdown read by the window: never negative, never above what the engine sets.
inline std::string brokenFlash(const char *name, int value)
{
    return outOfRange(name, value, 0, EngineLimits::flashMax);
}

inline std::string brokenFlashes(const SharedState &shared)
{
    std::string broken = brokenFlash("stepFlash", shared.stepFlash.load());
    return broken.empty() ? brokenFlash("syncFlash", shared.syncFlash.load()) : broken;
}
