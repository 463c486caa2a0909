#pragma once

#include <QString>

#include <functional>

class SoundRing;

// What an input tells its owner, from whichever thread it runs on.
struct SoundInputEvents
{
    // The input cannot go on: reason in English for standard error, note in
    // Russian for the status bar, why the same as note without the input's
    // name (the dialog names the input itself). Called at most once; the
    // input has stopped delivering sound when it comes.
    std::function<void(const QString &reason, const QString &note, const QString &why)> failed;
    // The sound has come to its end (a file played through).
    std::function<void()> ended;
};

// A source of mono sound for sound sync: it writes blocks into the ring, each
// stamped with the CLOCK_MONOTONIC time its first frame was heard. Starting
// and stopping never block the caller on the sound server or the file.
class SoundInput
{
public:
    virtual ~SoundInput() = default;
    virtual void start(SoundRing &ring, SoundInputEvents events) = 0;
    // After stop() returns, nothing more is written to the ring and no event comes.
    virtual void stop() = 0;
};
