// Does replacing the effect table while the show plays cost the engine any
// step timing? Runs the real engine thread on the simulated port twice, playing
// one of the operator's own effects (slot 19): once as it is, once while this
// thread publishes a fresh table 100 times a second (as often as a window could
// ever save), and prints the step figures of both runs side by side.
//
//   edit_bench [--seconds S] [--delay D] [--edits N] [--rounds R]
//
// The two runs alternate R times, so that a busy moment of the machine falls
// on both alike; the summary compares the medians.
//
// Step times are the timestamps of the data-register writes in the simulated
// port's ring; the played effects never show 0, so every data write is a step.

#include "bench/benchport.h"
#include "bench/stepstats.h"
#include "engine/effectlibrary.h"
#include "engine/lptport.h"
#include "engine/publishedtable.h"
#include "engine/sharedstate.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

struct Options
{
    int seconds = 10;
    int delayTicks = 2;
    int editsPerSecond = 100;
    int rounds = 3;
};

Options parseOptions(const QStringList &args)
{
    Options options;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const int value = args[i + 1].toInt();
        if (args[i] == QLatin1String("--seconds"))
            options.seconds = value;
        else if (args[i] == QLatin1String("--delay"))
            options.delayTicks = value;
        else if (args[i] == QLatin1String("--edits"))
            options.editsPerSecond = value;
        else if (args[i] == QLatin1String("--rounds"))
            options.rounds = std::max(value, 1);
    }
    return options;
}

// Two versions of the operator's effect, so each edit really changes the
// table: the running light forwards and backwards, neither with a dark step.
UserEffectList editedEffects(long edit)
{
    std::vector<std::uint8_t> steps{1, 2, 4, 8, 16, 32, 64, 128};
    if (edit % 2)
        std::reverse(steps.begin(), steps.end());
    return {{QStringLiteral("bench"), steps}};
}

struct RunFigures
{
    StepStats steps;
    double engineCpuMsPerSecond = 0;   // the engine thread
    double publishCpuMsPerSecond = 0;  // this thread: building and publishing the tables
    long edits = 0;
    std::uint64_t lost = 0;
};

// One run of the engine thread for `seconds`, publishing editsPerSecond
// tables a second from this thread (none for 0).
RunFigures runEngine(dlportio::SimPort &sim, const Options &options, int editsPerSecond)
{
    using Clock = std::chrono::steady_clock;
    RunFigures figures;
    LptPort worker;
    if (worker.libraryStatus() != PortLibraryStatus::Ready) {
        std::fprintf(stderr, "edit_bench: driver library not usable: %s\n", qPrintable(worker.libraryError()));
        std::exit(1);
    }

    std::uint64_t cursor = sim.writeCount();
    std::vector<std::uint64_t> stepTimes;
    auto drain = [&] {
        const dlportio::RegisterWrites batch = sim.readWrites(cursor);
        figures.lost += batch.lost;
        for (const dlportio::RegisterWrite &write : batch.writes) {
            if (isStepWrite(write.address, write.value))
                stepTimes.push_back(write.timeNs);
        }
    };

    const double processCpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double ownCpuStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    worker.clickStart();
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::seconds(options.seconds);
    const auto editEvery = std::chrono::nanoseconds(1'000'000'000 / std::max(editsPerSecond, 1));
    Clock::time_point nextEdit = editsPerSecond > 0 ? start + editEvery : Clock::time_point::max();
    Clock::time_point nextDrain = start + std::chrono::milliseconds(100);
    while (Clock::now() < end) {
        std::this_thread::sleep_until(std::min(nextEdit, nextDrain));
        if (Clock::now() >= nextEdit) {
            publishedEffects.publish(buildEffectTable(editedEffects(++figures.edits)));
            nextEdit += editEvery;
        }
        if (Clock::now() >= nextDrain) {
            drain();
            nextDrain += std::chrono::milliseconds(100);
        }
    }
    worker.stop();
    drain();
    const double ownCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - ownCpuStart;
    figures.engineCpuMsPerSecond = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpuStart - ownCpu) / options.seconds * 1000;
    figures.publishCpuMsPerSecond = ownCpu / options.seconds * 1000;
    figures.steps = stepStats(stepTimes, (options.delayTicks + 1) * 10.0);
    return figures;
}

void printRow(const QString &name, const RunFigures &run)
{
    std::printf("  %-24s %8zu %11.5f %8.3f %8.3f %8.3f %9.3f %10.3f %10.3f%s\n", qPrintable(name), run.steps.periods,
                run.steps.meanRatio, run.steps.p50ErrorMs, run.steps.p99ErrorMs, run.steps.maxErrorMs,
                run.steps.driftMs, run.engineCpuMsPerSecond, run.publishCpuMsPerSecond,
                run.lost ? "  (ring entries lost)" : "");
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());

    BenchPort port("edit_bench");

    // The operator's effect plays, as after a save in the editor.
    publishedEffects.publish(buildEffectTable(editedEffects(0)));
    sharedState.effectCount.store(definedEffectCount(editedEffects(0)));
    sharedState.effectIndex.store(UserEffects::firstSlot);
    sharedState.delayTicks.store(options.delayTicks);

    std::printf("engine on the simulated port playing slot 19: %d s a run, delay %d ticks (ideal %.0f ms)\n",
                options.seconds, options.delayTicks, (options.delayTicks + 1) * 10.0);
    std::printf("  %-24s %8s %11s %8s %8s %8s %9s %10s %10s\n", "run", "periods", "mean/ideal", "p50 ms",
                "p99 ms", "max ms", "drift ms", "engine CPU", "edit CPU");
    std::vector<double> quietMeans, editedMeans, quietP99, editedP99;
    bool measured = true;
    for (int round = 1; round <= options.rounds; ++round) {
        const RunFigures quiet = runEngine(port.sim(), options, 0);
        printRow(QStringLiteral("%1: without edits").arg(round), quiet);
        const RunFigures edited = runEngine(port.sim(), options, options.editsPerSecond);
        printRow(QStringLiteral("%1: %2 edits a second").arg(round).arg(options.editsPerSecond), edited);
        quietMeans.push_back(quiet.steps.meanRatio);
        editedMeans.push_back(edited.steps.meanRatio);
        quietP99.push_back(quiet.steps.p99ErrorMs);
        editedP99.push_back(edited.steps.p99ErrorMs);
        measured = measured && quiet.steps.periods > 0 && edited.steps.periods > 0;
    }
    std::printf("  (CPU in ms per second; edit CPU is this thread building and publishing the tables)\n");
    std::printf("  medians: mean/ideal %.5f without, %.5f with edits (x%.5f); p99 %.3f ms without, %.3f ms with\n",
                median(quietMeans), median(editedMeans), median(editedMeans) / median(quietMeans), median(quietP99),
                median(editedP99));
    std::printf("RESULT edits_per_second=0 mean_ratio=%.5f p99_ms=%.3f\n", median(quietMeans), median(quietP99));
    std::printf("RESULT edits_per_second=%d mean_ratio=%.5f p99_ms=%.3f\n", options.editsPerSecond,
                median(editedMeans), median(editedP99));
    return measured ? 0 : 1;
}
