#pragma once

// One run of the built program playing a track (generated, or a real song) through
// --audio-file on its own simulated port: the track's beats on the program's
// clock (from the line it prints when the file starts) and the steps it made,
// read from the data-register writes in the port's ring. Several runs can go
// on at once: the caller polls each in turn.

#include "tests/audio/beatscore.h"
#include "tests/audio/tracks.h"
#include "tests/support/programrun.h"

#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <vector>

// The settings under which steps come only from sync pulses: external
// synchronisation on, the clock generator off, the running light.
QVariantMap stepOnPulsesOnly();

class TrackRun
{
public:
    TrackRun(const TrackSpec &spec, const QString &program);
    // A track that was not generated (a real song's section).
    TrackRun(const QString &name, const Track &track, const QString &program);

    // Writes the track, starts the program with extraArguments before
    // --audio-file; empty or what went wrong.
    QString start(const QVariantMap &settings = stepOnPulsesOnly());
    // Collects writes; true once the track and a second after it have played.
    bool poll();
    // Ends the program and scores the steps; empty or what went wrong.
    QString finish();

    const TrackSpec &spec() const { return trackSpec; }
    const BeatScore &score() const { return result; }
    const std::vector<std::int64_t> &stepsNs() const { return steps; }
    const std::vector<std::int64_t> &beatsNs() const { return beats; }
    qint64 processId() const { return run.processId(); }
    ProgramRun &programRun() { return run; }

private:
    TrackSpec trackSpec;
    Track track;
    QString program;
    ProgramRun run{ProgramRun::Output::ErrorsOnly};
    std::uint64_t cursor = 0;
    std::optional<std::int64_t> fileStartNs;
    std::vector<std::int64_t> beats;
    std::vector<std::int64_t> steps;
    std::uint64_t lostWrites = 0;
    BeatScore result;
};

// Reads "plays from CLOCK_MONOTONIC <ns> ns" from the program's error output.
std::optional<std::int64_t> fileStartFrom(const QByteArray &errorOutput);
