#pragma once

#include "audio/beatline.h"

#include <cstdint>
#include <functional>

// A line of beats as a source gives it at each moment.
using Timeline = std::function<BeatLine(std::int64_t nowNs)>;

// When the session is good (from originNs, 120 BPM, beat 0 there), when a
// peer breaks it, and when a sane timeline (100 BPM) comes again.
struct LinkSessionTimes
{
    std::int64_t originNs;
    std::int64_t brokenFromNs;
    std::int64_t saneAgainNs;
};

// A Link session as Lumora sees it, made by Link's own arithmetic from its
// headers: the app's timeline follows each session timeline a peer sent as
// Link's controller does (tempo held to 20..999, the beats' magnitude kept,
// the phase the session's), and the beat is the phase-encoded one in bars of
// four. The broken part is the timeline a peer sent at 120 BPM with these
// origins (microseconds, as on the wire). Ghost time is host time here.
Timeline linkSession(const LinkSessionTimes &times, std::int64_t beatOriginMicros, std::int64_t timeOriginMicros);
