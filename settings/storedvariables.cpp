#include "settings/storedvariables.h"

#include "engine/sharedstate.h"
#include "settings/rangeguards.h"
#include "settings/settingskeys.h"

#include <QSettings>

void loadStoredVariables(const QSettings &settings, SharedState &state)
{
    for (const IntegerSetting &setting : integerSettings) {
        SharedInt &variable = state.*setting.variable;
        variable.store(settings.value(setting.key, variable.load()).toInt());
    }
    bringStoredSettingsIntoRange(state);
}
