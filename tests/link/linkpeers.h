#pragma once

// The other peers of a Link session that the Link tests and the benchmark
// run beside Lumora, inside the network namespace they run in:
// - LinkHut (Debian's ableton-link-utils), an independent peer, driven by its
//   keys on standard input and read from the state line it prints; it plays
//   through JACK, so a JACK server with its dummy driver runs for it;
// - the probe (linkprobe.cpp), the judge: the session's beat times.
// And the scoring of Lumora's steps against the probe's beats.

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A JACK server of its own (dummy driver, no sound card) for LinkHut.
class JackServer
{
public:
    JackServer();
    ~JackServer();
    // Empty once the server answers, else why not.
    QString start();
    const QString &name() const { return serverName; }

private:
    QString serverName;
    QProcess process;
};

class LinkHut
{
public:
    explicit LinkHut(const JackServer &jack) : jack(jack) {}
    ~LinkHut();

    // Starts LinkHut with Link enabled at bpm; empty once it shows that state, else why not.
    QString start(double bpm);
    // Steps the tempo by LinkHut's keys (w, e: one beat per minute each) to
    // bpm; empty once LinkHut shows it.
    QString setTempo(double bpm);
    // Quits by its key; true once it has ended.
    bool quit();

    // From the newest state line: -1 / 0 before the first.
    int peers();
    double tempo();

private:
    bool readState();
    bool pressUntil(char key, const std::function<bool()> &done);

    const JackServer &jack;
    QProcess process;
    QByteArray pending;
    bool enabled = false;
    int peerCount = -1;
    double bpm = 0;
};

struct ProbeBeat
{
    int place;           // in the bar of four; 0 starts a bar
    std::int64_t timeNs; // CLOCK_MONOTONIC
};

class LinkProbe
{
public:
    explicit LinkProbe(const QString &program) : program(program) {}
    ~LinkProbe();

    QString start();
    // Reads what the probe wrote so far.
    void poll();
    void stop();

    int peers() const { return peerCount; }
    double tempo() const { return bpm; }
    // When, from afterNs on, the peers first numbered count; when the tempo first was bpm (±0.01).
    std::optional<std::int64_t> peersReachedNs(int count, std::int64_t afterNs) const;
    std::optional<std::int64_t> tempoReachedNs(double bpm) const;
    const std::vector<ProbeBeat> &beats() const { return beatList; }

private:
    QString program;
    QProcess process;
    QByteArray pending;
    int peerCount = -1;
    double bpm = 0;
    std::vector<std::pair<int, std::int64_t>> peerChanges;
    std::vector<std::pair<double, std::int64_t>> tempoChanges;
    std::vector<ProbeBeat> beatList;
};

// How Lumora's steps lie on the session's beats.
struct StepOffsets
{
    int steps = 0;           // steps in the window judged
    int beats = 0;           // beats of the places judged in that window
    std::vector<double> offsetsMs;  // each step's offset from its nearest judged beat, signed (late > 0)
    double medianAbsMs = 0;
    double p99AbsMs = 0;
    double largestAbsMs = 0;
};

// The steps between fromNs and untilNs against the beats whose place in the
// bar is a multiple of beatsPerPulse.
StepOffsets offsetsFromBeats(const std::vector<std::int64_t> &stepsNs, const std::vector<ProbeBeat> &beats,
                             int beatsPerPulse, std::int64_t fromNs, std::int64_t untilNs);
