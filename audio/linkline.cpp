#include "audio/linkline.h"

#include <ableton/Link.hpp>

#include <chrono>

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace {
std::chrono::microseconds micros(std::int64_t ns)
{
    return std::chrono::microseconds(ns / 1000);
}
} // namespace

// Link on CLOCK_MONOTONIC, the engine's and the port's clock, in place of
// Link's usual CLOCK_MONOTONIC_RAW: the beat times need no conversion. Each
// peer measures the others against its own clock, so the peers need not agree on it.
struct LinkLine::Session
{
    explicit Session(double bpm) : link(bpm) {}
    ableton::BasicLink<ableton::platforms::linux::ClockMonotonic> link;
};

LinkLine::LinkLine(double startBpm) : session(std::make_unique<Session>(startBpm))
{
    session->link.enable(true);
}

LinkLine::~LinkLine()
{
    session->link.enable(false);
}

std::optional<BeatLine> LinkLine::lineAt(std::int64_t nowNs)
{
    const auto state = session->link.captureAppSessionState();
    const std::chrono::microseconds at = micros(nowNs);
    return guard.follow(BeatLine{std::int64_t(at.count()) * 1000, state.beatAtTime(at, quantum), 60e9 / state.tempo()});
}

int LinkLine::peers() const
{
    return int(session->link.numPeers());
}

void LinkLine::tap(std::int64_t nowNs)
{
    if (const std::optional<TappedGrid> grid = taps.tap(nowNs))
        setTempo(grid->bpm(), nowNs);
}

void LinkLine::setTempo(double bpm, std::int64_t nowNs)
{
    auto state = session->link.captureAppSessionState();
    state.setTempo(bpm, micros(nowNs));
    session->link.commitAppSessionState(state);
}

QString LinkLine::networkProblem()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return QStringLiteral("the network interfaces cannot be listed");
    bool usable = false;
    for (const ifaddrs *entry = list; entry && !usable; entry = entry->ifa_next) {
        const int family = entry->ifa_addr ? entry->ifa_addr->sa_family : AF_UNSPEC;
        usable = (entry->ifa_flags & IFF_UP) && (family == AF_INET || family == AF_INET6);
    }
    freeifaddrs(list);
    return usable ? QString() : QStringLiteral("no network interface is up");
}
