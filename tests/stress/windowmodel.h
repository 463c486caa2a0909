#pragma once

// What the control window's 20 ms refresh does to the shared state, without
// widgets: the same reads, and the same stores in the same order as
// ui/statusrefresh.cpp and the bindings it sets off. Every store is derived
// from a read a moment earlier, so each is a compare-and-swap against that
// read: a value the engine stored in between stands.

#include "engine/sharedstate.h"
#include "engine/effecttable.h"

#include <algorithm>
#include <functional>

// What one refresh run read, for the caller's checks.
struct RefreshSeen
{
    int delayTicks;
    int effectIndex;
    int syncFlash;
    int stepFlash;
    int synchro;
};

class RefreshModel
{
public:
    // The delay box and the effect list show the loaded values when the
    // window opens; their bindings fire only when the shown value changes.
    explicit RefreshModel(const SharedState &shared)
        : shownDelay(std::clamp(shared.delayTicks.load(), delayBoxMin, delayBoxMax)),
          shownEffect(effectListIndex(shared.effectIndex.load()))
    {}

    // Runs between each read and the store it leads to: the time the window
    // spends setting the widget, in which the engine may store.
    std::function<void()> widgetTime;

    RefreshSeen run(SharedState &shared)
    {
        RefreshSeen seen{};

        // The delay box clamps to its range; its binding stores the clamp.
        seen.delayTicks = shared.delayTicks.load();
        const int delayShown = std::clamp(seen.delayTicks, delayBoxMin, delayBoxMax);
        pause();
        if (delayShown != shownDelay) {
            shownDelay = delayShown;
            shared.delayTicks.compareExchange(seen.delayTicks, delayShown);
        }

        // The effect list shows no entry (index -1) for an index it does not
        // hold, and its binding stores that index.
        seen.effectIndex = shared.effectIndex.load();
        const int effectShown = effectListIndex(seen.effectIndex);
        pause();
        if (effectShown != shownEffect) {
            shownEffect = effectShown;
            shared.effectIndex.compareExchange(seen.effectIndex, effectShown);
        }

        seen.syncFlash = countDown(shared.syncFlash);
        seen.stepFlash = countDown(shared.stepFlash);

        // The synchronisation box's binding runs on every refresh.
        seen.synchro = shared.synchro.load();
        pause();
        shared.synchro.compareExchange(seen.synchro, seen.synchro != 0 ? 1 : 0);
        return seen;
    }

private:
    static constexpr int delayBoxMin = 0;
    static constexpr int delayBoxMax = 999;
    static constexpr int effectListEntries = builtInEffectCount;

    static int effectListIndex(int effect)
    {
        return (effect >= 0 && effect < effectListEntries) ? effect : -1;
    }

    // Shown, then counted down only while it still holds the value shown.
    int countDown(SharedInt &countdown)
    {
        const int value = countdown.load();
        pause();
        if (value != 0)
            countdown.compareExchange(value, value - 1);
        return value;
    }

    void pause()
    {
        if (widgetTime)
            widgetTime();
    }

    int shownDelay;
    int shownEffect;
};
