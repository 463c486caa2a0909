#pragma once

#include "audio/soundring.h"
#include "audio/soundsyncworker.h"

#include <QObject>
#include <QString>

#include <memory>

class MonotonicClock;
class SoundInput;
struct SharedState;

// Sound sync as the window sees it: one input at a time feeding the analysis
// thread, which stores sync pulses on the beat. Lives on the GUI thread; the
// input and the analysis run on threads of their own, so nothing here waits
// on the sound server or the file.
class SoundSync : public QObject
{
    Q_OBJECT

public:
    explicit SoundSync(SharedState &shared, QObject *parent = nullptr);
    ~SoundSync() override;

    // Starts listening to input (any previous input is stopped first); name is
    // what the window calls it.
    void listen(std::unique_ptr<SoundInput> input, const QString &name);
    void stop();

    bool isOn() const { return worker != nullptr; }
    QString inputName() const { return currentName; }

    void setDivision(int beatsPerPulse);
    int division() const { return beatsPerPulse; }

    // What the analysis shows while on; null while off.
    const SoundSyncMeter *meter() const;

signals:
    // Sound sync went off by itself: the input failed; note says why, in the
    // window's language.
    void stoppedByItself(const QString &note);
    // The input's sound has come to its end (a file played through); sound
    // sync stays on and gives no more pulses.
    void soundEnded(const QString &inputName);

private:
    void inputFailed(unsigned generation, const QString &reason, const QString &note);
    void inputEnded(unsigned generation);

    SharedState &shared;
    std::unique_ptr<MonotonicClock> clock;
    std::unique_ptr<SoundRing> ring;
    std::unique_ptr<SoundInput> input;
    std::unique_ptr<SoundSyncWorker> worker;
    QString currentName;
    int beatsPerPulse = 1;
    // Events of an input that was stopped meanwhile are stale and dropped.
    unsigned generation = 0;
};
