#pragma once

#include "audio/soundinput.h"

#include <QList>
#include <QString>

class MonotonicClock;

// What the computer plays: the monitor of an output (a sink) of PulseAudio or
// of PipeWire's PulseAudio server. Qt Multimedia lists only real inputs and
// hides the monitors, so they are reached through libpulse, which Qt's own
// sound support uses on Linux anyway.
struct MonitorSource
{
    QString sourceName;   // e.g. alsa_output.pci-0000_00_1b.0.analog-stereo.monitor
    QString description;  // the output's name as the sound settings show it
};

// The monitors of the sound server's outputs; empty when there is no server
// or it does not answer within timeoutMs.
QList<MonitorSource> listMonitorSources(int timeoutMs);

// Records one monitor source through libpulse's own thread. Connecting is
// asynchronous: start() returns at once, a server that is missing or goes
// away, or a monitor that goes away, is reported through SoundInputEvents.
class PulseMonitorInput final : public SoundInput
{
public:
    // name is what the status-bar note calls the input.
    PulseMonitorInput(const QString &sourceName, const QString &name, MonotonicClock &clock);
    ~PulseMonitorInput() override;

    void start(SoundRing &ring, SoundInputEvents events) override;
    void stop() override;

    struct Connection;

private:
    QString sourceName;
    QString name;
    MonotonicClock &clock;
    Connection *connection = nullptr;
};
