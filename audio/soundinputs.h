#pragma once

#include "audio/soundsync.h"

#include <QList>
#include <QString>

#include <memory>

class MonotonicClock;
class SoundInput;

// The inputs that Qt Multimedia lists now (microphones, line inputs); quick.
QList<SoundInputChoice> qtSoundInputs();
// The monitors of the sound server's outputs (what the computer plays). Asks
// the sound server and waits for it up to timeoutMs: call it away from the
// window's thread.
QList<SoundInputChoice> monitorSoundInputs(int timeoutMs = 500);

// The input behind a key (an empty key: Qt's default input, or else the
// monitor of the sound server's default output). Never waits on the sound
// server: a missing server is reported later by the input itself. Null, with what is missing in note (Russian, for the status bar)
// and reason (English, for standard error), when there is no such input now.
std::unique_ptr<SoundInput> makeSoundInput(const QString &key, MonotonicClock &clock, QString *name, QString *note,
                                           QString *reason);
