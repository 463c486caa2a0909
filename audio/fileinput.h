#pragma once

#include "audio/soundinput.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

class MonotonicClock;

// A sound file (WAV, FLAC, OGG: whatever libsndfile reads) played in real time
// as if it were the sound input, without sounding: each block reaches the ring
// when its last frame would have been heard. The file is opened on the input's
// own thread, so a file that blocks (a pipe no one writes) holds up nothing.
//
// When the file starts, one line on standard error gives the CLOCK_MONOTONIC
// time of its first frame, so that tools can line the lamps up with the file.
class FileInput final : public SoundInput
{
public:
    // path: the file's name as the system's bytes, which need not be UTF-8.
    FileInput(const QByteArray &path, MonotonicClock &clock);
    ~FileInput() override;

    // The file's own name, without its folder, as a person can read it: a
    // byte that is not UTF-8 shows as U+FFFD.
    static QString shownName(const QByteArray &path);

    void start(SoundRing &ring, SoundInputEvents events) override;
    void stop() override;

private:
    void play(SoundRing &ring, const SoundInputEvents &events);

    QByteArray path;
    MonotonicClock &clock;
    std::atomic<bool> running{false};
    std::thread thread;
};
