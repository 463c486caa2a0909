#include "settings/soundsyncchoice.h"

#include "settings/settingskeys.h"

#include <QSettings>

SoundSyncChoice loadSoundSyncChoice(const QSettings &settings)
{
    SoundSyncChoice choice;
    choice.on = settings.value(SettingsKey::SoundSync, 0).toInt() != 0;
    choice.input = settings.value(SettingsKey::SoundSyncInput).toString();
    const int beats = settings.value(SettingsKey::SoundSyncDivision, 1).toInt();
    choice.beatsPerPulse = beats == 2 || beats == 4 ? beats : 1;
    return choice;
}

void saveSoundSyncChoice(QSettings &settings, const SoundSyncChoice &choice)
{
    settings.setValue(SettingsKey::SoundSync, choice.on ? 1 : 0);
    settings.setValue(SettingsKey::SoundSyncInput, choice.input);
    settings.setValue(SettingsKey::SoundSyncDivision, choice.beatsPerPulse);
}
