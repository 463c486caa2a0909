#include "tests/audio/workerreplay.h"

#include "audio/soundring.h"
#include "audio/soundsyncworker.h"
#include "engine/monotonicpacer.h"
#include "engine/sharedstate.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t firstFrameNs = replayFirstFrameNs;
constexpr int blockFrames = 441;
// A capture hands its blocks over a little after their last frame was heard.
constexpr std::int64_t deliveryNs = 3 * ms;
constexpr std::int64_t engineTickNs = 10 * ms;
constexpr std::int64_t afterTrackNs = 500 * ms;

// The worker is driven through pass(); its own thread never starts.
class UnusedClock final : public MonotonicClock
{
public:
    std::int64_t nowNs() override { return 0; }
    void sleepUntilNs(std::int64_t) override {}
};

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

WorkerReplay replayThroughWorker(const Track &track, int beatsPerPulse, bool synchro,
                                 const std::function<void(std::int64_t, const SoundSyncWorker &)> &watch,
                                 bool clockGenerator)
{
    const std::int64_t rate = track.sampleRate;
    auto heardAt = [&](std::size_t frame) { return firstFrameNs + std::int64_t(frame) * 1'000'000'000 / rate; };

    SharedState shared;
    shared.synchro.store(synchro ? 1 : 0);
    shared.clockGenerator.store(clockGenerator ? 1 : 0);
    SoundRing ring;
    UnusedClock clock;
    SoundSyncWorker worker(ring, shared, clock);
    worker.setDivision(beatsPerPulse);
    SoundRingWriter writer(ring, track.sampleRate);

    WorkerReplay run;
    run.beatsNs = secondsToNs(track.beatSeconds, firstFrameNs);

    std::size_t delivered = 0;
    std::int64_t nextPassNs = 0;
    run.endNs = heardAt(track.samples.size()) + afterTrackNs;
    for (std::int64_t now = firstFrameNs; now <= run.endNs; now += ms) {
        while (delivered < track.samples.size()) {
            const std::size_t frames = std::min<std::size_t>(blockFrames, track.samples.size() - delivered);
            if (heardAt(delivered + frames) + deliveryNs > now)
                break;
            writer.write(track.samples.data() + delivered, int(frames), heardAt(delivered));
            delivered += frames;
        }
        if (now >= nextPassNs) {
            const double before = threadCpuSeconds();
            nextPassNs = worker.pass(now);
            run.analysisCpuSeconds += threadCpuSeconds() - before;
        }
        if (now % engineTickNs == 0 && shared.syncPulse.exchange(0) != 0)
            run.stepsNs.push_back(now);
        if (watch)
            watch(now, worker);
    }
    run.pulsesCounted = worker.meter().pulses.load();
    return run;
}
