#pragma once

#include "audio/beatsource.h"

#include <QString>

class QSettings;

// What the operator chose for sound sync: stored beside the other settings
// and loaded and saved with them; the sound-sync controls hold it
// (ui/soundsynccontrols.h).
struct SoundSyncChoice
{
    bool on = false;
    QString input;         // the input's key (see audio/soundinputs.h); empty = the default input
    int beatsPerPulse = 1; // 1, 2 or 4
    BeatSource source = BeatSource::Sound;  // where the beat comes from

    bool operator==(const SoundSyncChoice &other) const
    {
        return on == other.on && input == other.input && beatsPerPulse == other.beatsPerPulse
               && source == other.source;
    }
};

// Absent keys leave off, the default input, every beat and the sound as the
// source; a division other than 1, 2 or 4 is taken as 1, a source that is none as the sound.
SoundSyncChoice loadSoundSyncChoice(const QSettings &settings);
void saveSoundSyncChoice(QSettings &settings, const SoundSyncChoice &choice);
