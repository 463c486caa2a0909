#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QTimer;

// Saves the settings shortly after they change, so that a crash, a lost
// display or a power cut costs at most about the last second of the
// operator's changes; the save at exit stays as it was. It looks at the
// settings every lookInterval on the GUI thread: changes come from the window,
// the front-panel keys and the engine alike, and only a look sees them all.
// The first change not yet saved starts the delay; the save at its end takes
// every change made meanwhile, so a stream of changes (a key held down) is
// saved once a second rather than only when it stops.
class AutoSaveWatch : public QObject
{
    Q_OBJECT

public:
    // What a save would write, in a form that is cheap to take and compare.
    using Fingerprint = std::vector<int>;

    struct Hooks
    {
        std::function<Fingerprint()> fingerprint;
        std::function<bool()> enabled;  // auto-save on: otherwise changes are noted, not saved
        std::function<void()> save;
    };

    static constexpr std::chrono::milliseconds delay{1000};
    static constexpr std::chrono::milliseconds lookInterval{100};

    // Who makes the looks: a timer of the watch's own, or the owner, which
    // calls lookNow() every lookInterval from a timer it runs anyway (one
    // wake-up of the GUI thread fewer, ten times a second).
    enum class Looks { OwnTimer, ByOwner };

    // Takes the settings as they are now as saved, and starts looking. A
    // change made before the first look (the engine runs before the event
    // loop does) counts as one.
    AutoSaveWatch(Hooks hooks, QObject *parent, Looks looks = Looks::OwnTimer);

    void lookNow() { look(clock.elapsed()); }

    // One look, at nowMs on a monotonic clock in milliseconds; the timer calls
    // it with its own clock, a test with a clock of its own.
    void look(qint64 nowMs);

private:
    Hooks hooks;
    Fingerprint last;
    std::optional<qint64> saveAtMs;
    QElapsedTimer clock;
    QTimer *timer = nullptr;
};
