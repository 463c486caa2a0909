// The sound-sync module's side of audio/soundsync.h: sound sync over the
// inputs, the analysis thread and the clock they keep time by, and the one
// function the program looks up when it loads the module.
#include "audio/soundsync.h"

#include "audio/beatlineworker.h"
#include "audio/fileinput.h"
#include "audio/linkline.h"
#include "audio/soundinput.h"
#include "audio/soundinputs.h"
#include "audio/soundring.h"
#include "audio/soundsyncworker.h"
#include "audio/tapline.h"
#include "engine/monotonicpacer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

namespace {

// A QObject only so that the input's events, which come from the input's own
// thread, can be queued to the window's thread and dropped once it is gone.
// No meta-object of its own: the program never sees this class.
class ModuleSoundSync final : public QObject, public SoundSync
{
public:
    ModuleSoundSync(SharedState &shared, SoundSyncEvents events)
        : shared(shared), events(std::move(events)), clock(std::make_unique<SystemMonotonicClock>())
    {
    }

    // The inputs and the worker read the clock on threads of their own: they
    // stop here, before the clock goes.
    ~ModuleSoundSync() override { stop(); }

    QList<SoundInputChoice> captureInputs() const override { return qtSoundInputs(); }
    QList<SoundInputChoice> monitorInputs(int timeoutMs) const override { return monitorSoundInputs(timeoutMs); }

    bool listen(const QString &key, QString *note) override
    {
        QString name;
        QString reason;
        std::unique_ptr<SoundInput> input = makeSoundInput(key, *clock, &name, note, &reason);
        if (!input) {
            std::fprintf(stderr, "lumora: sound sync off: %s\n", qPrintable(reason));
            stop();
            return false;
        }
        start(std::move(input), name);
        return true;
    }

    QString listenToFile(const QByteArray &path) override
    {
        const QString name = FileInput::shownName(path);
        start(std::make_unique<FileInput>(path, *clock), name);
        return name;
    }

    // Standard error hears of Link when it becomes what is followed, and of
    // a network problem when it is new: switching on and off again and again
    // says nothing more.
    void followLink(QString *note) override
    {
        const QString problem = LinkLine::networkProblem();
        const bool newlyFollowed = announced != BeatSource::Link;
        if (!problem.isEmpty()) {
            if (newlyFollowed || problem != linkProblemSaid)
                std::fprintf(stderr, "lumora: Link plays alone: %s\n", qPrintable(problem));
            *note = QCoreApplication::translate("SoundSync", "Link: в системе нет сетевого интерфейса, других участников не будет; шаги идут в своём темпе");
        }
        linkProblemSaid = problem;
        follow(std::make_unique<LinkLine>(lastBpm()), BeatSource::Link);
        // Where the tests and the benchmark count the time to join from.
        if (newlyFollowed)
            std::fprintf(stderr, "lumora: following Link from CLOCK_MONOTONIC %lld ns\n",
                         static_cast<long long>(clock->nowNs()));
    }

    void followTaps() override { follow(std::make_unique<TapLine>(), BeatSource::Tap); }

    BeatSource source() const override { return beatWorker ? following : BeatSource::Sound; }

    void tap() override
    {
        if (beatWorker)
            beatWorker->source().tap(clock->nowNs());
    }

    void setTempo(double bpm) override
    {
        if (beatWorker)
            beatWorker->source().setTempo(bpm, clock->nowNs());
    }

    void stop() override
    {
        if (beatWorker)
            stoppedBpm = beatWorker->meter().bpmTenths.load() / 10.0;
        beatWorker.reset();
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

    bool isOn() const override { return worker != nullptr || beatWorker != nullptr; }
    QString inputName() const override { return currentName; }

    void setDivision(int beats) override
    {
        beatsPerPulse = beats == 2 || beats == 4 ? beats : 1;
        if (worker)
            worker->setDivision(beatsPerPulse);
        if (beatWorker)
            beatWorker->setDivision(beatsPerPulse);
    }

    int division() const override { return beatsPerPulse; }

    const SoundSyncMeter *meter() const override
    {
        if (beatWorker)
            return &beatWorker->meter();
        return worker ? &worker->meter() : nullptr;
    }

private:
    void follow(std::unique_ptr<BeatLineSource> beats, BeatSource source);
    // The tempo Link starts its own session with: the last one followed.
    double lastBpm() const { return stoppedBpm > 0 ? stoppedBpm : defaultBpm; }
    void start(std::unique_ptr<SoundInput> newInput, const QString &name);
    void inputFailed(unsigned from, const QString &reason, const QString &note, const QString &why);
    void inputEnded(unsigned from);

    SharedState &shared;
    SoundSyncEvents events;
    std::unique_ptr<MonotonicClock> clock;
    std::unique_ptr<SoundRing> ring;
    std::unique_ptr<SoundInput> input;
    std::unique_ptr<SoundSyncWorker> worker;
    std::unique_ptr<BeatLineWorker> beatWorker;
    BeatSource following = BeatSource::Sound;
    // What standard error was last told is followed, and the network problem it heard of with Link.
    std::optional<BeatSource> announced;
    QString linkProblemSaid;
    static constexpr double defaultBpm = 120;
    double stoppedBpm = 0;
    QString currentName;
    int beatsPerPulse = 1;
    // Events of an input that was stopped meanwhile are stale and dropped.
    unsigned generation = 0;
};

void ModuleSoundSync::follow(std::unique_ptr<BeatLineSource> beats, BeatSource source)
{
    stop();
    beatWorker = std::make_unique<BeatLineWorker>(std::move(beats), shared, *clock);
    beatWorker->setDivision(beatsPerPulse);
    beatWorker->start();
    following = source;
    announced = source;
}

void ModuleSoundSync::start(std::unique_ptr<SoundInput> newInput, const QString &name)
{
    stop();
    ring = std::make_unique<SoundRing>();
    worker = std::make_unique<SoundSyncWorker>(*ring, shared, *clock);
    worker->setDivision(beatsPerPulse);
    worker->start();

    input = std::move(newInput);
    currentName = name;
    announced = BeatSource::Sound;
    const unsigned started = ++generation;
    QPointer<ModuleSoundSync> self(this);
    SoundInputEvents inputEvents;
    // The input calls these from its own thread; the work is done here, on the window's thread.
    inputEvents.failed = [self, started](const QString &reason, const QString &note, const QString &why) {
        QMetaObject::invokeMethod(self, [self, started, reason, note, why] {
            if (self)
                self->inputFailed(started, reason, note, why);
        }, Qt::QueuedConnection);
    };
    inputEvents.ended = [self, started] {
        QMetaObject::invokeMethod(self, [self, started] {
            if (self)
                self->inputEnded(started);
        }, Qt::QueuedConnection);
    };
    input->start(*ring, std::move(inputEvents));
}

void ModuleSoundSync::inputFailed(unsigned from, const QString &reason, const QString &note, const QString &why)
{
    if (from != generation)
        return;
    std::fprintf(stderr, "lumora: sound sync off: %s\n", qPrintable(reason));
    stop();
    if (events.stoppedByItself)
        events.stoppedByItself(note, why);
}

// The last beats still play out: the scheduler stops by itself once the sound
// has stopped coming, so the worker can stay until the operator switches off.
void ModuleSoundSync::inputEnded(unsigned from)
{
    if (from != generation)
        return;
    std::fprintf(stderr, "lumora: sound input %s has ended\n", qPrintable(currentName));
    if (events.soundEnded)
        events.soundEnded(currentName);
}

} // namespace

extern "C" Q_DECL_EXPORT SoundSync *lumora_make_sound_sync(int interfaceVersion, SharedState *shared,
                                                          const SoundSyncEvents *events)
{
    // A module left from another build would read the window's calls wrongly.
    if (interfaceVersion != soundSyncInterfaceVersion || !shared || !events)
        return nullptr;
    return new ModuleSoundSync(*shared, *events);
}

// What the program looks up is this function, by the header's name and type.
static_assert(std::string_view(soundSyncFactoryName) == "lumora_make_sound_sync");
static_assert(std::is_same_v<decltype(&lumora_make_sound_sync), SoundSyncFactory>);
