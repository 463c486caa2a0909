#pragma once

#include "audio/beatline.h"
#include "audio/beatlineguard.h"
#include "audio/taptempo.h"

#include <QString>

#include <memory>

// An Ableton Link session on the local network as a beat source: Lumora joins
// it when this is made and leaves it when this goes; Link's own threads and
// sockets live exactly as long. The beats are the session's, in bars of four
// (Link's quantum 4), so a step every bar falls on the session's bar start.
// Lumora changes the session's tempo only when the operator taps or types one.
// With no other peers the session runs on alone at its last tempo.
//
// Any peer on the network can send the session a timeline, and Link adopts
// it: a broken one (a beat that stands still or jumps, a tempo out of range)
// is not followed; the last good line runs on (audio/beatlineguard.h).
class LinkLine final : public BeatLineSource
{
public:
    static constexpr double quantum = 4;

    // startBpm: the tempo until a session with other peers is joined.
    explicit LinkLine(double startBpm);
    ~LinkLine() override;

    std::optional<BeatLine> lineAt(std::int64_t nowNs) override;
    int peers() const override;
    LineDoubt doubt(std::int64_t nowNs) const override { return guard.lastingDoubt(nowNs); }
    // Three taps in a row set the session's tempo; the phase stays the session's.
    void tap(std::int64_t nowNs) override;
    void setTempo(double bpm, std::int64_t nowNs) override;

    // Empty when the host has a network interface Link can use (any
    // interface up with an address, the loopback included); else why not, in
    // English. Without one, Lumora's session stays its own.
    static QString networkProblem();

private:
    struct Session;
    std::unique_ptr<Session> session;
    BeatLineGuard guard;  // the pulse thread alone follows
    TapTempo taps;  // the window's thread alone taps
};
