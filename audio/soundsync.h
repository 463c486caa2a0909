#pragma once

// Where the program and the sound-sync module (liblumora-soundsync.so) meet.
// The module alone links Qt Multimedia, libpulse, aubio, libsndfile and the
// Queen Mary DSP library; the program loads it only when sound sync is asked
// for (audio/soundsyncloader.h), so a start with sound sync off maps none of
// them. This header therefore holds no code that needs them: plain types, one
// abstract class and the name of the module's one function.

#include "audio/beatsource.h"
#include "audio/soundsyncmeter.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

struct SharedState;

// One input the operator can choose. Its key is what the settings store:
// "qt:<device id>" for an input that Qt Multimedia lists, "monitor:<source>"
// for what the computer plays; an empty key is the default input.
struct SoundInputChoice
{
    QString key;
    QString name;  // as the window shows it
};

// What sound sync tells the window, always on the window's thread.
struct SoundSyncEvents
{
    // Sound sync went off by itself: the input failed; note says why, in the
    // window's language, and why says the same without the input's name.
    std::function<void(const QString &note, const QString &why)> stoppedByItself;
    // The input's sound has come to its end (a file played through); sound
    // sync stays on and gives no more pulses.
    std::function<void(const QString &inputName)> soundEnded;
};

// Sound sync as the window sees it: one input at a time feeding the analysis
// thread, which stores sync pulses on the beat. Lives on the window's thread;
// the input and the analysis run on threads of their own, so nothing here
// waits on the sound server or the file.
//
// In place of the sound, the beat can come from a Link session or from the
// operator's taps (audio/beatsource.h). They live in the module too: a start
// without sound sync maps none of Link, and Link's threads and sockets exist
// only while Link is followed.
class SoundSync
{
public:
    virtual ~SoundSync() = default;

    // The inputs that Qt Multimedia lists now (microphones, line inputs); quick.
    virtual QList<SoundInputChoice> captureInputs() const = 0;
    // The monitors of the sound server's outputs (what the computer plays).
    // Waits for the sound server up to timeoutMs: call it away from the
    // window's thread (it may be called from any thread).
    virtual QList<SoundInputChoice> monitorInputs(int timeoutMs) const = 0;

    // Starts listening to the input behind key (any previous input is stopped
    // first). False, with sound sync off and the reason in note (in the
    // window's language; standard error has it in English), when there is no
    // such input now. A missing sound server is reported later, by
    // stoppedByItself.
    virtual bool listen(const QString &key, QString *note) = 0;
    // Plays a sound file as the input, path being its name's bytes (UTF-8 or
    // not); answers the name the window shows for it. A file that cannot be
    // read is reported by stoppedByItself.
    virtual QString listenToFile(const QByteArray &path) = 0;
    virtual void stop() = 0;

    // Steps on the beats of the Link session on the local network, joining it
    // (any other source is stopped first). Stays on even when note says a
    // problem (in the window's language): no network interface, so no peers.
    virtual void followLink(QString *note) = 0;
    // Steps on the operator's taps (see tap).
    virtual void followTaps() = 0;
    // The source followed while on.
    virtual BeatSource source() const = 0;
    // While Link or taps are followed: the operator's tap, and a tempo the
    // operator typed in. With Link they set the session's tempo. Ignored otherwise.
    virtual void tap() = 0;
    virtual void setTempo(double bpm) = 0;

    virtual bool isOn() const = 0;
    // What the window calls the input listened to; empty while off or following another source.
    virtual QString inputName() const = 0;

    // A pulse on every beat (1), every second beat (2) or every bar of four (4).
    virtual void setDivision(int beatsPerPulse) = 0;
    virtual int division() const = 0;

    // What the analysis shows while on; null while off.
    virtual const SoundSyncMeter *meter() const = 0;
};

// The module's one exported function, by this name, of this type: a new
// SoundSync that stores its pulses in shared and tells events, or null when
// the module was built for another version of this header.
inline constexpr int soundSyncInterfaceVersion = 3;
inline constexpr char soundSyncFactoryName[] = "lumora_make_sound_sync";
using SoundSyncFactory = SoundSync *(*)(int interfaceVersion, SharedState *shared, const SoundSyncEvents *events);
