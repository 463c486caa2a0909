#pragma once

#include "audio/soundinput.h"

#include <QAudioDevice>

#include <memory>

class MonotonicClock;
class QThread;

// Capture from an input that Qt Multimedia lists (a microphone, a line input),
// on a thread of its own with its own event loop: the window's thread never
// waits on the sound server, and a busy window does not delay the sound.
class QtCaptureInput final : public SoundInput
{
public:
    QtCaptureInput(const QAudioDevice &device, MonotonicClock &clock);
    ~QtCaptureInput() override;

    void start(SoundRing &ring, SoundInputEvents events) override;
    void stop() override;

private:
    QAudioDevice device;
    MonotonicClock &clock;
    QThread *thread = nullptr;
};
