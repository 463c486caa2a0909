#include "tests/soak/soakwatch.h"

#include "tests/support/programrun.h"

#include <QRandomGenerator>
#include <QtGlobal>

#include <algorithm>

namespace {

constexpr int defaultSeconds = 60;
// A few pages of the allocator's arenas settling; a leak of a few hundred
// bytes per tick would be over this within a minute.
constexpr long defaultRssGrowthKb = 512;
constexpr int memorySampleIntervalMs = 1000;
constexpr int longestWarmUpMs = 60000;

int positiveEnvironmentValue(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

int soakSeconds()
{
    return positiveEnvironmentValue("LUMORA_SOAK_SECONDS", defaultSeconds);
}

int soakWarmUpMs(int seconds)
{
    return std::min(seconds * 1000 / 4, longestWarmUpMs);
}

QRandomGenerator soakRandom(const char *what, int seconds)
{
    bool given = false;
    const quint32 seed = qgetenv("LUMORA_SOAK_SEED").toUInt(&given);
    const quint32 used = given ? seed : QRandomGenerator::global()->generate();
    qInfo("%d s of %s, seed %u (LUMORA_SOAK_SEED repeats it)", seconds, what, used);
    return QRandomGenerator(used);
}

void MemoryTrend::poll(qint64 elapsedMs)
{
    if (elapsedMs < nextSampleMs)
        return;
    const ProcessFigures figures = readProcessFigures(pid);
    if (figures.valid)
        samples << figures.rssKb;
    nextSampleMs += memorySampleIntervalMs;
}

long allowedRssGrowthKb()
{
    return positiveEnvironmentValue("LUMORA_SOAK_RSS_GROWTH_KB", defaultRssGrowthKb);
}

void PortActivity::take(const dlportio::RegisterWrites &batch)
{
    lost += batch.lost;
    for (const dlportio::RegisterWrite &write : batch.writes) {
        if (write.address == dlportio::controlAddress) {
            if (lastControlNs)
                longestTickGapNs = std::max(longestTickGapNs, write.timeNs - lastControlNs);
            lastControlNs = write.timeNs;
        } else if (write.address == dlportio::dataAddress) {
            if (lastDataNs)
                longestDataGapNs = std::max(longestDataGapNs, write.timeNs - lastDataNs);
            lastDataNs = write.timeNs;
            ++dataCount;
        }
    }
}

void PortActivity::extendTo(std::uint64_t nowNs)
{
    if (lastControlNs && nowNs > lastControlNs)
        longestTickGapNs = std::max(longestTickGapNs, nowNs - lastControlNs);
    if (lastDataNs && nowNs > lastDataNs)
        longestDataGapNs = std::max(longestDataGapNs, nowNs - lastDataNs);
}

long MemoryTrend::growthKb() const
{
    if (samples.size() < 4)
        return 0;
    const qsizetype quarter = samples.size() / 4;
    const long firstPeak = *std::max_element(samples.cbegin(), samples.cbegin() + quarter);
    const long lastPeak = *std::max_element(samples.cend() - quarter, samples.cend());
    return lastPeak - firstPeak;
}

QString MemoryTrend::summary() const
{
    if (samples.isEmpty())
        return QStringLiteral("no samples");
    return QStringLiteral("%1 samples after warm-up, RSS %2..%3 kB, first %4 kB, last %5 kB, growth %6 kB")
        .arg(samples.size())
        .arg(*std::min_element(samples.cbegin(), samples.cend()))
        .arg(*std::max_element(samples.cbegin(), samples.cend()))
        .arg(samples.first())
        .arg(samples.last())
        .arg(growthKb());
}

unsigned char randomKeyStatus(QRandomGenerator &random)
{
    // Reverse, delay up, delay reset, sync, effect; then reverse and delay up together.
    static const unsigned char statuses[] = {63, 95, 111, 119, 255, 63 & 95};
    return statuses[random.bounded(int(std::size(statuses)))];
}

int randomHoldMs(QRandomGenerator &random)
{
    if (random.bounded(5) == 0)
        return 1000 + random.bounded(1600);  // past 1.3 s (effect) and 2 s (sync)
    return 20 + random.bounded(280);
}
