#include "settings/soundsyncchoice.h"

#include "settings/settingskeys.h"

#include <QSettings>

namespace {

// As the settings store them: a word, so that the file reads plainly.
QString sourceName(BeatSource source)
{
    switch (source) {
    case BeatSource::Link:
        return QStringLiteral("link");
    case BeatSource::Tap:
        return QStringLiteral("tap");
    case BeatSource::Sound:
        break;
    }
    return QStringLiteral("sound");
}

BeatSource sourceNamed(const QString &name)
{
    for (BeatSource source : {BeatSource::Link, BeatSource::Tap}) {
        if (name == sourceName(source))
            return source;
    }
    return BeatSource::Sound;
}

} // namespace

SoundSyncChoice loadSoundSyncChoice(const QSettings &settings)
{
    SoundSyncChoice choice;
    choice.on = settings.value(SettingsKey::SoundSync, 0).toInt() != 0;
    choice.input = settings.value(SettingsKey::SoundSyncInput).toString();
    const int beats = settings.value(SettingsKey::SoundSyncDivision, 1).toInt();
    choice.beatsPerPulse = beats == 2 || beats == 4 ? beats : 1;
    choice.source = sourceNamed(settings.value(SettingsKey::SoundSyncSource).toString());
    return choice;
}

void saveSoundSyncChoice(QSettings &settings, const SoundSyncChoice &choice)
{
    settings.setValue(SettingsKey::SoundSync, choice.on ? 1 : 0);
    settings.setValue(SettingsKey::SoundSyncInput, choice.input);
    settings.setValue(SettingsKey::SoundSyncDivision, choice.beatsPerPulse);
    settings.setValue(SettingsKey::SoundSyncSource, sourceName(choice.source));
}
