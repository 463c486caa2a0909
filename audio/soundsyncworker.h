#pragma once

#include "audio/beatgrid.h"
#include "audio/onsetdetector.h"
#include "audio/passthread.h"
#include "audio/pulsescheduler.h"
#include "audio/soundring.h"
#include "audio/soundsyncmeter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class MonotonicClock;
struct SharedState;

// The analysis thread: takes the input's sound from the ring, tracks the
// beat and stores sync pulses at the scheduled moments. It never waits for
// the engine or the window, and they never wait for it.
class SoundSyncWorker
{
public:
    // The analysis is made for the rate of the first block (and made anew when
    // the rate changes), so the worker can start before the input knows its rate.
    SoundSyncWorker(SoundRing &ring, SharedState &shared, MonotonicClock &clock);
    ~SoundSyncWorker();
    SoundSyncWorker(const SoundSyncWorker &) = delete;
    SoundSyncWorker &operator=(const SoundSyncWorker &) = delete;

    void setDivision(int beatsPerPulse) { division.store(beatsPerPulse, std::memory_order_relaxed); }

    void start() { thread.start("lumora-beat"); }
    // Waits for the thread: at most one pass, a few ms.
    void stop() { thread.stop(); }

    const SoundSyncMeter &meter() const { return meters; }

    // One pass of the thread at nowNs: a due pulse, the new sound, a pulse the
    // new sound asks for. Answers when the next pass is due. Tests call it
    // with a fake clock.
    std::int64_t pass(std::int64_t nowNs);

    // The thread's CPU time so far, in seconds (for the benchmark).
    double cpuSeconds() const { return thread.cpuSeconds(); }

private:
    void givePulseIfDue(std::int64_t nowNs);
    double shownBpm(PulseScheduler::Mode mode) const;
    void analyse(std::int64_t nowNs);
    std::int64_t frameTimeNs(std::int64_t frame) const;

    SoundRing &ring;
    SharedState &shared;
    // Both hear the same hops: the attacks, and the beat grid of the last seconds.
    std::unique_ptr<OnsetDetector> onsets;
    std::unique_ptr<BeatGridTracker> gridTracker;
    PulseScheduler scheduler;
    SoundSyncMeter meters;
    std::atomic<int> division{1};

    std::vector<float> hop;
    std::size_t hopFill = 0;
    // The newest block's first frame and when it was heard: frame times are
    // counted from here.
    std::int64_t anchorFrame = 0;
    std::int64_t anchorNs = 0;
    std::int64_t framesReceived = 0;

    // Last: it runs pass() on the members above until it is gone.
    PassThread thread;
};
