#pragma once

#include "audio/beatline.h"
#include "audio/gridpulseplanner.h"
#include "audio/passthread.h"
#include "audio/soundsyncmeter.h"

#include <atomic>
#include <cstdint>
#include <memory>

class MonotonicClock;
struct SharedState;

// The pulse thread of a beat source that knows its beats ahead (a Link
// session, the tapped tempo): asks the source for its beats every few ms,
// plans each pulse for the engine tick nearest its beat and stores it then.
// The engine never waits for it, nor for the source.
class BeatLineWorker
{
public:
    BeatLineWorker(std::unique_ptr<BeatLineSource> source, SharedState &shared, MonotonicClock &clock);
    ~BeatLineWorker();
    BeatLineWorker(const BeatLineWorker &) = delete;
    BeatLineWorker &operator=(const BeatLineWorker &) = delete;

    void setDivision(int beatsPerPulse) { division.store(beatsPerPulse, std::memory_order_relaxed); }
    void start() { thread.start("lumora-beat"); }
    void stop() { thread.stop(); }

    // The source, for the operator's taps and tempo (on the window's thread).
    BeatLineSource &source() { return *beats; }
    const SoundSyncMeter &meter() const { return meters; }

    // One pass at nowNs: the source's beats now, a pulse if one is due.
    // Answers when the next pass is due. Tests call it with a fake clock.
    std::int64_t pass(std::int64_t nowNs);

private:
    std::unique_ptr<BeatLineSource> beats;
    SharedState &shared;
    GridPulsePlanner planner;
    SoundSyncMeter meters;
    std::atomic<int> division{1};
    // Last: it runs pass() on the members above until it is gone.
    PassThread thread;
};
