#pragma once

#include "audio/soundsync.h"

#include <QString>
#include <QStringList>

#include <memory>

struct SharedState;

// Sound sync from its module, or why there is none.
struct LoadedSoundSync
{
    std::unique_ptr<SoundSync> soundSync;
    QString problem;  // English, as the loader says it; empty when loaded
};

// Loads the sound-sync module (once; later calls find it loaded) from the
// first of soundSyncModuleDirs() that holds it and makes a SoundSync from it.
// The module stays loaded for the rest of the process.
LoadedSoundSync loadSoundSync(SharedState &shared, const SoundSyncEvents &events);

// Where the module is looked for: beside the program (the build's bin/), then
// the library directory of the install that the program belongs to, whatever
// its prefix. Never the current directory, nor the system's library path.
QStringList soundSyncModuleDirs();

// Test programs live in a directory of their own: they point the loader at
// the build's bin/, or at a directory without the module.
void setSoundSyncModuleDirs(const QStringList &dirs);
