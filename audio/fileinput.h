#pragma once

#include "audio/soundinput.h"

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
    FileInput(const QString &path, MonotonicClock &clock);
    ~FileInput() override;

    void start(SoundRing &ring, SoundInputEvents events) override;
    void stop() override;

private:
    void play(SoundRing &ring, const SoundInputEvents &events);

    QString path;
    MonotonicClock &clock;
    std::atomic<bool> running{false};
    std::thread thread;
};
