#pragma once

// What a soak run watches: the port's writes (is the engine still ticking and
// stepping?) and the resident memory (is it growing?), and how long it runs.

#include "port/simport.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>

// LUMORA_SOAK_SECONDS, or the test-sized default: each soak test runs this long.
int soakSeconds();
// Start-up allocations settle within this; memory is judged after it.
int soakWarmUpMs(int seconds);

class QRandomGenerator;

// The random source of a soak, seeded from LUMORA_SOAK_SEED to repeat a run,
// otherwise at random; the seed goes to the test log.
QRandomGenerator soakRandom(const char *what, int seconds);

// The longest silences of the engine, from the ring of port writes. The engine
// writes the indicator lines (control register) on every 10 ms tick and the
// data register on every step.
class PortActivity
{
public:
    void take(const dlportio::RegisterWrites &batch);
    // A silence still going on counts up to now.
    void extendTo(std::uint64_t nowNs);

    std::uint64_t dataWrites() const { return dataCount; }
    std::uint64_t lostWrites() const { return lost; }
    double longestTickGapMs() const { return longestTickGapNs / 1e6; }
    double longestDataGapMs() const { return longestDataGapNs / 1e6; }

private:
    std::uint64_t lastControlNs = 0;
    std::uint64_t lastDataNs = 0;
    std::uint64_t longestTickGapNs = 0;
    std::uint64_t longestDataGapNs = 0;
    std::uint64_t dataCount = 0;
    std::uint64_t lost = 0;
};

// Resident-memory samples of a process, once a second after a warm-up. Growth
// is the largest sample of the last quarter of the run over the largest of its
// first quarter, so that one allocation spike in the middle does not count, a
// steady leak does.
class MemoryTrend
{
public:
    MemoryTrend(qint64 pid, int warmUpMs) : pid(pid), nextSampleMs(warmUpMs) {}
    // Takes a sample when one is due, elapsedMs into the run.
    void poll(qint64 elapsedMs);
    long growthKb() const;
    QString summary() const;

private:
    qint64 pid;
    qint64 nextSampleMs;
    QList<long> samples;
};

// LUMORA_SOAK_RSS_GROWTH_KB, or the default allowance for the run.
long allowedRssGrowthKb();

// A status byte for a random front-panel press: one of the five keys, or two
// keys at once (no key code, which the engine must ignore).
unsigned char randomKeyStatus(QRandomGenerator &random);
// How long to hold it: mostly a tap, sometimes long enough for the long-press
// modes (random delay, synchronisation, random effect, the delay ramp).
int randomHoldMs(QRandomGenerator &random);

// The longest silence on the data lines that a playing engine can leave: one
// step at the longest delay in force. The keys set delays up to 255; a random
// change draws up to the maximum random delay, whose slider the window holds
// at or above the splitter's boundary (about 500 on a first start) whatever
// the settings asked for, so the run reads it back from the saved settings.
constexpr double longestStepMs(int maxRandomDelay)
{
    return (std::max(255, maxRandomDelay) + 1) * 10.0;
}
