#include "audio/soundsync.h"

#include "audio/soundinput.h"
#include "engine/monotonicpacer.h"

#include <QMetaObject>
#include <QPointer>

#include <cstdio>

SoundSync::SoundSync(SharedState &shared, QObject *parent)
    : QObject(parent), shared(shared), clock(std::make_unique<SystemMonotonicClock>())
{
}

SoundSync::~SoundSync()
{
    stop();
}

void SoundSync::listen(std::unique_ptr<SoundInput> newInput, const QString &name)
{
    stop();
    ring = std::make_unique<SoundRing>();
    worker = std::make_unique<SoundSyncWorker>(*ring, shared, *clock);
    worker->setDivision(beatsPerPulse);
    worker->start();

    input = std::move(newInput);
    currentName = name;
    const unsigned started = ++generation;
    QPointer<SoundSync> self(this);
    SoundInputEvents events;
    // The input calls these from its own thread; the work is done here, on the GUI thread.
    events.failed = [self, started](const QString &reason, const QString &note) {
        QMetaObject::invokeMethod(self, [self, started, reason, note] {
            if (self)
                self->inputFailed(started, reason, note);
        }, Qt::QueuedConnection);
    };
    events.ended = [self, started] {
        QMetaObject::invokeMethod(self, [self, started] {
            if (self)
                self->inputEnded(started);
        }, Qt::QueuedConnection);
    };
    input->start(*ring, std::move(events));
}

void SoundSync::stop()
{
    ++generation;
    if (input)
        input->stop();
    input.reset();
    if (worker)
        worker->stop();
    worker.reset();
    ring.reset();
    currentName.clear();
}

void SoundSync::setDivision(int beats)
{
    beatsPerPulse = beats == 2 || beats == 4 ? beats : 1;
    if (worker)
        worker->setDivision(beatsPerPulse);
}

const SoundSyncMeter *SoundSync::meter() const
{
    return worker ? &worker->meter() : nullptr;
}

void SoundSync::inputFailed(unsigned from, const QString &reason, const QString &note)
{
    if (from != generation)
        return;
    std::fprintf(stderr, "lumora: sound sync off: %s\n", qPrintable(reason));
    stop();
    emit stoppedByItself(note);
}

// The last beats still play out: the scheduler stops by itself once the sound
// has stopped coming, so the worker can stay until the operator switches off.
void SoundSync::inputEnded(unsigned from)
{
    if (from != generation)
        return;
    std::fprintf(stderr, "lumora: sound input %s has ended\n", qPrintable(currentName));
    emit soundEnded(currentName);
}
