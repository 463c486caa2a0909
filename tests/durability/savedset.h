#pragma once

// One complete set of saved settings per generation number: every stored
// value differs from the previous generation's, so a store holding parts of
// two saves, or a cut-off value, matches no generation. Every value lies in
// the range that the window's widgets show unchanged, so the set comes back
// from a load exactly as it was saved.

#include "settings/settingskeys.h"

#include <QSize>
#include <QString>
#include <QVariantMap>

#include <iterator>

struct SavedSet
{
    int integers[std::size(integerSettings)];  // in the order of integerSettings
    bool autoSave;
    bool enableToolbar;
    QSize windowSize;
};

inline SavedSet savedSet(int generation)
{
    const int g = generation;
    const bool odd = g % 2 == 1;
    SavedSet set{};
    const int values[] = {
        g % 19,             // Effect
        g % 97,             // Delay
        odd ? 1 : 0,        // Random Delay
        odd ? -1 : 1,       // Revers
        odd ? 0 : 1,        // Random Effect
        (g * 37) % 256,     // Maska Out Pin
        g % 1000,           // Random Effect Counter
        odd ? 1 : 0,        // Stroboskop
        10 + g % 491,       // Delay Stroboskop: 10..500
        odd ? 0 : 1,        // Start
        odd ? 1 : 0,        // Synchro
        odd ? 0 : 1,        // Takting Generator
        g % 50,             // Minimum Random Delay: left of the splitter
        950 + g % 50,       // Maximum Random Delay: right of the splitter
    };
    static_assert(std::size(values) == std::size(integerSettings));
    for (std::size_t i = 0; i < std::size(values); ++i)
        set.integers[i] = values[i];
    set.autoSave = !odd;
    set.enableToolbar = odd;
    set.windowSize = QSize(500 + g % 100, 450 + g % 80);
    return set;
}
