// Runs the real engine thread on the simulated port and prints how exactly it
// keeps the step period, and what the engine thread costs.
//
//   engine_bench [--seconds S] [--delay D] [--strobe MS]
//
// The step times are the timestamps of the data-register writes that the driver
// library records in the simulated port's ring (isStepWrite tells a step from a
// stroboscope's dark write).

#include "engine/sharedstate.h"
#include "bench/benchport.h"
#include "bench/stepstats.h"
#include "engine/lptport.h"
#include "port/simport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

struct Options
{
    int seconds = 10;
    int delayTicks = 22;
    int strobeMs = 0;  // 0: stroboscope off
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
        else if (args[i] == QLatin1String("--strobe"))
            options.strobeMs = value;
    }
    return options;
}

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());

    BenchPort port("engine_bench");
    dlportio::SimPort &sim = port.sim();

    sharedState.delayTicks.store(options.delayTicks);
    sharedState.stroboscope.store(options.strobeMs > 0 ? 1 : 0);
    if (options.strobeMs > 0)
        sharedState.strobeDelayMs.store(options.strobeMs);

    LptPort worker;
    if (worker.libraryStatus() != PortLibraryStatus::Ready) {
        std::fprintf(stderr, "engine_bench: driver library not usable: %s\n",
                     qPrintable(worker.libraryError()));
        return 1;
    }

    std::uint64_t cursor = sim.writeCount();
    std::vector<std::uint64_t> stepTimes;
    std::uint64_t lost = 0;

    const double processCpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double ownCpuStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    worker.clickStart();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const dlportio::RegisterWrites batch = sim.readWrites(cursor);
        lost += batch.lost;
        for (const dlportio::RegisterWrite &write : batch.writes) {
            if (isStepWrite(write.address, write.value))
                stepTimes.push_back(write.timeNs);
        }
    }
    worker.stop();
    // Everything but this thread's own reading of the ring is the engine thread.
    const double engineCpu = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpuStart)
                             - (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - ownCpuStart);

    const double idealMs = (options.delayTicks + 1) * 10.0;
    const StepStats stats = stepStats(stepTimes, idealMs);
    std::printf("engine on the simulated port: %d s, delay %d ticks, stroboscope %s\n",
                options.seconds, options.delayTicks,
                options.strobeMs > 0 ? qPrintable(QString::number(options.strobeMs) + " ms") : "off");
    std::printf("  step periods measured    %zu (ideal %.0f ms)%s\n", stats.periods, idealMs,
                lost ? " - some ring entries were lost" : "");
    std::printf("  mean period / ideal      %.5f\n", stats.meanRatio);
    std::printf("  step error p50/p99/max   %.3f / %.3f / %.3f ms\n", stats.p50ErrorMs,
                stats.p99ErrorMs, stats.maxErrorMs);
    std::printf("  drift over the run       %.3f ms\n", stats.driftMs);
    std::printf("  engine thread CPU        %.3f ms per second (%.4f %% of a core)\n",
                engineCpu / options.seconds * 1000, engineCpu / options.seconds * 100);
    return stats.periods > 0 ? 0 : 1;
}
