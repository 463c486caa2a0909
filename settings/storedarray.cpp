#include "settings/storedarray.h"

#include <QSettings>

#include <algorithm>

int beginReadStoredArray(QSettings &settings, const QString &array, int most)
{
    // Entry i is stored as the group "i+1" under the array's name.
    int lastPresent = 0;
    settings.beginGroup(array);
    for (const QString &group : settings.childGroups()) {
        bool number = false;
        const int entry = group.toInt(&number);
        if (number && entry <= most)
            lastPresent = std::max(lastPresent, entry);
    }
    settings.endGroup();
    const int stored = settings.beginReadArray(array);
    return std::clamp(stored, 0, lastPresent);
}
