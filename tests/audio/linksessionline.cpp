// Link's arithmetic overflows on the extreme origins a forged packet carries
// and wraps around, as it does in the program: this file is built without
// the sanitizer's check for signed overflow, so that the test meets the very
// numbers the program meets (see tests/audio/CMakeLists.txt).
#include "linksessionline.h"

#include <ableton/link/ClientSessionTimelines.hpp>
#include <ableton/link/Phase.hpp>

Timeline linkSession(const LinkSessionTimes &times, std::int64_t beatOriginMicros, std::int64_t timeOriginMicros)
{
    namespace link = ableton::link;
    using std::chrono::microseconds;
    const link::GhostXForm xform{1.0, microseconds(0)};
    const link::Timeline broken{link::Tempo(120.0), link::Beats(beatOriginMicros), microseconds(timeOriginMicros)};
    const link::Timeline good{link::Tempo(120.0), link::Beats(0.0), microseconds(times.originNs / 1000)};
    const link::Timeline sane{link::Tempo(100.0), link::Beats(std::int64_t(5'000'000'000'000)),
                              microseconds(times.saneAgainNs / 1000)};
    const link::Timeline atBreak = link::updateClientTimelineFromSession(
        good, link::clampTempo(broken), microseconds(times.brokenFromNs / 1000), xform);
    const link::Timeline atReturn = link::updateClientTimelineFromSession(
        atBreak, link::clampTempo(sane), microseconds(times.saneAgainNs / 1000), xform);
    return [=](std::int64_t nowNs) {
        const link::Timeline &app = nowNs < times.brokenFromNs ? good : nowNs < times.saneAgainNs ? atBreak : atReturn;
        const microseconds at(nowNs / 1000);
        return BeatLine{at.count() * 1000, link::toPhaseEncodedBeats(app, at, link::Beats(4.0)).floating(),
                        60e9 / app.tempo.bpm()};
    };
}
