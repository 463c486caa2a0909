// lumora-link-probe: a Link peer built on the same library as Lumora's, for
// the tests and the benchmark to judge by. It joins the Link session of its
// network and writes, one line each, on standard output:
//   peers N NS       the number of other peers, when it changes, and when
//   tempo BPM NS     the session's tempo, when it changes, and when
//   beat P NS        a beat of the session: its place in the bar of four
//                    (0 starts a bar) and its time on CLOCK_MONOTONIC in ns,
//                    from beatAtTime/timeAtBeat on the shared timeline
// It reads "tempo BPM" lines from standard input and sets the session's
// tempo; it ends at the end of its input.

#include <ableton/Link.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

using MonotonicLink = ableton::BasicLink<ableton::platforms::linux::ClockMonotonic>;
constexpr double quantum = 4;

void readCommands(MonotonicLink &link, std::atomic<bool> &running)
{
    std::string word;
    double bpm = 0;
    while (std::cin >> word) {
        if (word == "tempo" && std::cin >> bpm) {
            auto state = link.captureAppSessionState();
            state.setTempo(bpm, link.clock().micros());
            link.commitAppSessionState(state);
        }
    }
    running = false;
}

} // namespace

int main()
{
    MonotonicLink link(120);
    link.enable(true);
    std::atomic<bool> running{true};
    std::thread commands(readCommands, std::ref(link), std::ref(running));

    long long lastPeers = -1;
    double lastTempo = 0;
    double lastBeat = std::nan("");
    while (running) {
        const auto now = link.clock().micros();
        const auto state = link.captureAppSessionState();
        const long long peers = static_cast<long long>(link.numPeers());
        if (peers != lastPeers) {
            std::printf("peers %lld %lld\n", peers, static_cast<long long>(now.count()) * 1000);
            lastPeers = peers;
        }
        if (std::fabs(state.tempo() - lastTempo) >= 0.005) {
            std::printf("tempo %.2f %lld\n", state.tempo(), static_cast<long long>(now.count()) * 1000);
            lastTempo = state.tempo();
        }
        // Each whole beat passed since the last look, timed on the timeline as it stands.
        const double beat = std::floor(state.beatAtTime(now, quantum));
        if (!std::isnan(lastBeat)) {
            for (double b = std::max(lastBeat + 1, beat - 4); b <= beat; ++b) {
                const long long ns = static_cast<long long>(state.timeAtBeat(b, quantum).count()) * 1000;
                const long long place = std::llround(state.phaseAtTime(state.timeAtBeat(b, quantum), quantum));
                std::printf("beat %lld %lld\n", place % 4, ns);
            }
        }
        // The timeline may move a beat back a little as the clocks are measured again.
        if (std::isnan(lastBeat) || beat > lastBeat)
            lastBeat = beat;
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    commands.join();
    link.enable(false);
    return 0;
}
