// The whole program at play: starts the built lumora offscreen on a simulated
// port with a prepared settings store, lets it play the running light for a
// while and prints how exactly it keeps the step period and what it costs the
// machine (all its threads: window, refresh timer and engine).
//
//   program_bench [--seconds S] [--program PATH] [--cases delay0,delay22,...]
//
// Cases: delay0, delay22, delay99 (clock generator alone) and strobe (delay 22
// with the stroboscope lighting each step for 10 ms). One summary line per
// case starts with "RESULT " for scripts.

#include "tests/support/programrun.h"
#include "bench/stepstats.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

struct BenchCase
{
    const char *name;
    int delayTicks;
    int strobeMs;  // 0: stroboscope off
};

const BenchCase allCases[] = {
    {"delay0", 0, 0},
    {"delay22", 22, 0},
    {"delay99", 99, 0},
    {"strobe", 22, 10},
};

// Start-up (the window being built, the library loaded, the first ticks) is
// not what the operator lives with for hours: it is left out of every figure.
constexpr int warmUpMs = 2000;
// The ring holds 4096 writes; the engine makes about 500 a second.
constexpr int pollIntervalMs = 100;

struct Options
{
    int seconds = 60;
    QString program;
    QStringList cases;
};

Options parseOptions(const QStringList &args)
{
    Options options;
    options.program = QCoreApplication::applicationDirPath() + QStringLiteral("/lumora");
    for (const BenchCase &benchCase : allCases)
        options.cases << QString::fromLatin1(benchCase.name);
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--seconds"))
            options.seconds = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--program"))
            options.program = args[i + 1];
        else if (args[i] == QLatin1String("--cases"))
            options.cases = args[i + 1].split(QLatin1Char(','));
    }
    return options;
}

// A first run of the running light at this case's delay: no random modes, no
// synchronisation, all eight outputs, stepping.
QVariantMap settingsFor(const BenchCase &benchCase)
{
    return {
        {QStringLiteral("Effect"), 0},
        {QStringLiteral("Delay"), benchCase.delayTicks},
        {QStringLiteral("Random Delay"), 0},
        {QStringLiteral("Revers"), 1},
        {QStringLiteral("Random Effect"), 0},
        {QStringLiteral("Maska Out Pin"), 255},
        {QStringLiteral("Stroboskop"), benchCase.strobeMs > 0 ? 1 : 0},
        {QStringLiteral("Delay Stroboskop"), benchCase.strobeMs > 0 ? benchCase.strobeMs : 10},
        {QStringLiteral("Start"), 1},
        {QStringLiteral("Synchro"), 0},
        {QStringLiteral("Takting Generator"), 1},
        // Saving on SIGTERM would only add a file write to the last second.
        {QStringLiteral("Auto Save Settings"), false},
    };
}

struct CaseResult
{
    StepStats steps;
    double idealMs = 0;
    double cpuPerSecond = 0;
    double guiCpuPerSecond = 0;  // the part of it that the GUI thread spends
    double peakRssMb = 0;
    std::uint64_t lostWrites = 0;
    QString problem;  // empty when the run was clean
};

CaseResult runCase(const BenchCase &benchCase, const Options &options)
{
    CaseResult result;
    result.idealMs = (benchCase.delayTicks + 1) * 10.0;
    ProgramRun run(ProgramRun::Output::ErrorsOnly);
    if (!run.setUpError().isEmpty()) {
        result.problem = run.setUpError();
        return result;
    }
    if (!run.prepareSettings(settingsFor(benchCase))) {
        result.problem = QStringLiteral("could not write the settings store");
        return result;
    }
    result.problem = run.start(options.program);
    if (!result.problem.isEmpty())
        return result;
    QThread::msleep(warmUpMs);

    std::uint64_t cursor = run.port().writeCount();
    const ProcessFigures before = readProcessFigures(run.processId());
    QElapsedTimer wall;
    wall.start();
    std::vector<std::uint64_t> stepTimes;
    while (wall.elapsed() < options.seconds * 1000LL && run.isRunning()) {
        QThread::msleep(pollIntervalMs);
        const dlportio::RegisterWrites batch = run.port().readWrites(cursor);
        result.lostWrites += batch.lost;
        for (const dlportio::RegisterWrite &write : batch.writes) {
            if (isStepWrite(write.address, write.value))
                stepTimes.push_back(write.timeNs);
        }
    }
    const ProcessFigures after = readProcessFigures(run.processId());
    const double wallSeconds = wall.elapsed() / 1000.0;
    if (!before.valid || !after.valid) {
        result.problem = QStringLiteral("the program ended during the run");
        return result;
    }
    result.cpuPerSecond = (after.cpuSeconds - before.cpuSeconds) / wallSeconds;
    result.guiCpuPerSecond = (after.mainThreadCpuSeconds - before.mainThreadCpuSeconds) / wallSeconds;
    result.peakRssMb = after.peakRssKb / 1024.0;
    result.steps = stepStats(stepTimes, result.idealMs);
    result.problem = run.terminate();
    if (result.problem.isEmpty() && result.lostWrites)
        result.problem = QStringLiteral("%1 ring entries lost: the figures miss steps").arg(result.lostWrites);
    if (result.problem.isEmpty() && result.steps.periods == 0)
        result.problem = QStringLiteral("no steps seen");
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());

    std::printf("lumora on the simulated port, offscreen, %d s per case: %s\n", options.seconds,
                qPrintable(options.program));
    std::printf("%-8s %7s %7s %9s %8s %8s %8s %9s %8s %8s %7s\n", "case", "ideal", "steps", "ratio", "p50 ms",
                "p99 ms", "max ms", "drift ms", "cpu", "gui cpu", "rss MB");
    std::fflush(stdout);

    QStringList results;
    int failures = 0;
    for (const BenchCase &benchCase : allCases) {
        if (!options.cases.contains(QLatin1String(benchCase.name)))
            continue;
        const CaseResult r = runCase(benchCase, options);
        if (!r.problem.isEmpty()) {
            ++failures;
            std::printf("%-8s failed: %s\n", benchCase.name, qPrintable(r.problem));
            std::fflush(stdout);
            continue;
        }
        std::printf("%-8s %7.0f %7zu %9.5f %8.3f %8.3f %8.3f %9.3f %8.5f %8.5f %7.1f\n", benchCase.name,
                    r.idealMs, r.steps.periods, r.steps.meanRatio, r.steps.p50ErrorMs, r.steps.p99ErrorMs,
                    r.steps.maxErrorMs, r.steps.driftMs, r.cpuPerSecond, r.guiCpuPerSecond, r.peakRssMb);
        std::fflush(stdout);
        results << QString::asprintf("RESULT case=%s ratio=%.5f p50_ms=%.3f p99_ms=%.3f max_ms=%.3f drift_ms=%.3f "
                                     "cpu=%.5f gui_cpu=%.5f rss_mb=%.1f",
                                     benchCase.name, r.steps.meanRatio, r.steps.p50ErrorMs, r.steps.p99ErrorMs,
                                     r.steps.maxErrorMs, r.steps.driftMs, r.cpuPerSecond, r.guiCpuPerSecond,
                                     r.peakRssMb);
    }
    std::printf("(ratio: mean step period / ideal; p50/p99/max: |period - ideal|; drift: sum of periods - "
                "steps * ideal; cpu: CPU seconds of the whole process per wall second, gui cpu: the GUI thread's part of it; rss: peak "
                "VmHWM)\n");
    for (const QString &line : results)
        std::printf("%s\n", qPrintable(line));
    return failures ? 1 : 0;
}
