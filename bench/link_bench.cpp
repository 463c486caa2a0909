// link_bench: how closely Lumora follows a Link session. LinkHut at 128 BPM
// and the probe peer (the judge: the session's beat times) run beside the
// built program on a simulated port, all in a network namespace of their
// own (Link multicasts; this program starts itself again through
// tests/support/private-network.sh when it is not in one). Prints the time to
// join, the steps' offsets from the session's beats (median, p99, largest),
// and how soon a tempo change made on LinkHut is followed.
//
//   link_bench [SECONDS]    (20 by default)

#include "tests/audio/trackrun.h"
#include "tests/link/linkpeers.h"
#include "tests/support/privatenetwork.h"
#include "tests/support/programrun.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>

#include <unistd.h>

namespace {

constexpr std::int64_t msNs = 1'000'000;
constexpr int joinTimeoutMs = 10000;
// A step this close to a beat of the new tempo is on it.
constexpr double onBeatMs = 10;

std::optional<std::int64_t> linkStartFrom(const QByteArray &errorOutput)
{
    static const QRegularExpression line(QStringLiteral("following Link from CLOCK_MONOTONIC (\\d+) ns"));
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(errorOutput));
    return match.hasMatch() ? std::optional<std::int64_t>(match.captured(1).toLongLong()) : std::nullopt;
}

void collect(ProgramRun &run, std::uint64_t &cursor, std::vector<std::int64_t> &steps, int ms)
{
    const std::int64_t until = std::int64_t(dlportio::monotonicNowNs()) + ms * msNs;
    waitUntil([&] {
        for (const dlportio::RegisterWrite &write : run.port().readWrites(cursor).writes) {
            if (write.address == dlportio::dataAddress)
                steps.push_back(std::int64_t(write.timeNs));
        }
        return std::int64_t(dlportio::monotonicNowNs()) >= until;
    }, ms + 1000);
}

int fail(const QString &why)
{
    std::fprintf(stderr, "link_bench: %s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!privateNetworkProblem().isEmpty()) {
        // Link multicasts: never in the machine's own network.
        execv(LUMORA_PRIVATE_NETWORK_SCRIPT,
              [&] {
                  static std::vector<char *> arguments{const_cast<char *>(LUMORA_PRIVATE_NETWORK_SCRIPT)};
                  for (int i = 0; i < argc; ++i)
                      arguments.push_back(argv[i]);
                  arguments.push_back(nullptr);
                  return arguments.data();
              }());
        return fail(QStringLiteral("cannot start again in a network of its own"));
    }
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 20;

    JackServer jack;
    LinkHut linkHut(jack);
    LinkProbe probe(QStringLiteral(LUMORA_LINK_PROBE));
    for (const QString &problem : {jack.start(), linkHut.start(128), probe.start()}) {
        if (!problem.isEmpty())
            return fail(problem);
    }
    if (!waitUntil([&] { probe.poll(); return probe.peers() == 1 && probe.tempo() == 128; }, joinTimeoutMs))
        return fail(QStringLiteral("the probe did not join LinkHut at 128 BPM"));

    ProgramRun run(ProgramRun::Output::ErrorsOnly);
    if (!run.setUpError().isEmpty() || !run.prepareSettings(stepOnPulsesOnly()))
        return fail(QStringLiteral("no settings for the program: %1").arg(run.setUpError()));
    run.captureErrors();
    std::uint64_t cursor = run.port().writeCount();
    const QString started = run.start(QStringLiteral(LUMORA_PROGRAM), QString(), {QStringLiteral("--link")});
    if (!started.isEmpty())
        return fail(started);
    if (!waitUntil([&] { return linkStartFrom(run.errorOutput()).has_value(); }, joinTimeoutMs))
        return fail(QStringLiteral("the program said nothing of Link"));
    const std::int64_t linkOnNs = *linkStartFrom(run.errorOutput());
    if (!waitUntil([&] { probe.poll(); return probe.peersReachedNs(2, linkOnNs).has_value(); }, joinTimeoutMs))
        return fail(QStringLiteral("the program did not join the session"));
    const double joinMs = double(*probe.peersReachedNs(2, linkOnNs) - linkOnNs) / 1e6;

    std::vector<std::int64_t> steps;
    collect(run, cursor, steps, 1000);
    const std::int64_t fromNs = std::int64_t(dlportio::monotonicNowNs());
    collect(run, cursor, steps, seconds * 1000);
    probe.poll();
    const std::int64_t untilNs = std::int64_t(dlportio::monotonicNowNs()) - 100 * msNs;
    const StepOffsets steady = offsetsFromBeats(steps, probe.beats(), 1, fromNs, untilNs);

    // A tempo change on LinkHut: from the moment the session has it, the
    // first step on a beat of the new tempo, after which every step is.
    if (const QString changed = linkHut.setTempo(132); !changed.isEmpty())
        return fail(changed);
    if (!waitUntil([&] { probe.poll(); return probe.tempoReachedNs(132).has_value(); }, joinTimeoutMs))
        return fail(QStringLiteral("the session did not take LinkHut's new tempo"));
    const std::int64_t changedNs = *probe.tempoReachedNs(132);
    collect(run, cursor, steps, 5000);
    probe.poll();
    const std::int64_t endNs = std::int64_t(dlportio::monotonicNowNs()) - 100 * msNs;
    const StepOffsets after = offsetsFromBeats(steps, probe.beats(), 1, changedNs, endNs);
    const double newBeatMs = 60e3 / 132;
    // The steps judged, in the order of their offsets.
    std::vector<std::int64_t> judged;
    for (std::int64_t step : steps) {
        if (step >= changedNs && step < endNs)
            judged.push_back(step);
    }
    std::optional<double> followedMs;
    for (std::size_t i = after.offsetsMs.size(); i-- > 0 && std::fabs(after.offsetsMs[i]) <= onBeatMs;)
        followedMs = double(judged[i] - changedNs) / 1e6;
    const QString ended = run.terminate();

    std::printf("Lumora in a Link session with LinkHut (128 BPM) and the probe, %d s of steps\n", seconds);
    std::printf("  joined the session              %8.0f ms after Link was switched on (goal: within 2000)\n", joinMs);
    std::printf("  steps / beats                   %5d / %d\n", steady.steps, steady.beats);
    std::printf("  offset from the beat, median    %8.1f ms (goal: within 3)\n", steady.medianAbsMs);
    std::printf("  offset from the beat, p99       %8.1f ms (goal: at most 10)\n", steady.p99AbsMs);
    std::printf("  offset from the beat, largest   %8.1f ms\n", steady.largestAbsMs);
    if (followedMs)
        std::printf("  LinkHut 128 -> 132 BPM followed %8.0f ms after the session had it = %.2f beats (goal: within 1)\n",
                    *followedMs, *followedMs / newBeatMs);
    else
        std::printf("  LinkHut 128 -> 132 BPM: the steps never settled on the new beats\n");
    if (!ended.isEmpty())
        return fail(ended);
    return 0;
}
