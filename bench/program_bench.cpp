// The whole program at play: starts the built lumora on a simulated port with
// a prepared settings store, lets it play for a while and prints how exactly
// it keeps the step period and what it costs the machine (all its threads:
// window, refresh timer and engine).
//
//   program_bench [--seconds S] [--rounds N] [--program PATH] [--cases default,xvfb,...]
//
// With --rounds N every case runs N times, the cases taking turns, and a last
// table gives the middle of the N runs of each.
//
// The cost is judged against a floor: in the same window as each case a floor
// process runs two threads that wake on absolute deadlines at 100 Hz and 50 Hz
// and do nothing else, the wake-ups that the design cannot do without (the
// engine's tick, the window's refresh). These machines are shared and noisy,
// so the ratio of the program's CPU to the floor's is the figure to judge by;
// the absolute figures stand beside it.
//
// One summary line per case starts with "RESULT " for scripts.

#include "bench/helperprocesses.h"
#include "bench/stepstats.h"
#include "bench/xserver.h"
#include "tests/support/programrun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

enum class Screen {
    Offscreen,      // Qt's offscreen platform: everything but the X traffic
    XVisible,       // under Xvfb, the window shown
    XMinimized,     // under Xvfb, the window minimized
};

struct BenchCase
{
    const char *name;
    const char *what;
    int delayTicks;
    int strobeMs;       // 0: stroboscope off
    bool randomModes;   // random effect with random delay: no fixed period to judge
    Screen screen;
    int busyProcesses;  // spinning beside the program, one per core
};

const BenchCase allCases[] = {
    {"default", "the default show (running light, delay 22), offscreen", 22, 0, false, Screen::Offscreen, 0},
    {"xvfb", "the default show, the window visible under Xvfb", 22, 0, false, Screen::XVisible, 0},
    {"random", "random effect with random delay, offscreen", 22, 0, true, Screen::Offscreen, 0},
    {"strobe", "stroboscope 10 ms at delay 22, offscreen", 22, 10, false, Screen::Offscreen, 0},
    {"minimized", "the default show, the window minimized under Xvfb", 22, 0, false, Screen::XMinimized, 0},
    {"loaded", "the default show offscreen, two busy processes beside it", 22, 0, false, Screen::Offscreen, 2},
    {"delay0", "a step every tick, offscreen", 0, 0, false, Screen::Offscreen, 0},
    {"delay99", "a step every second, offscreen", 99, 0, false, Screen::Offscreen, 0},
};

// Start-up (the window being built, the library loaded, the first ticks) is
// not what the operator lives with for hours: it is left out of every figure.
constexpr int warmUpMs = 2000;
// The ring holds 4096 writes; the engine makes about 500 a second.
constexpr int pollIntervalMs = 100;

struct Options
{
    int seconds = 60;
    int rounds = 1;  // each case this many times, the cases taking turns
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
        else if (args[i] == QLatin1String("--rounds"))
            options.rounds = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--program"))
            options.program = QFileInfo(args[i + 1]).absoluteFilePath();  // it runs in a directory of its own
        else if (args[i] == QLatin1String("--cases"))
            options.cases = args[i + 1].split(QLatin1Char(','));
    }
    return options;
}

// A first run of the running light at this case's delay: all eight outputs,
// stepping, no synchronisation.
QVariantMap settingsFor(const BenchCase &benchCase)
{
    return {
        {QStringLiteral("Effect"), 0},
        {QStringLiteral("Delay"), benchCase.delayTicks},
        {QStringLiteral("Random Delay"), benchCase.randomModes ? 1 : 0},
        {QStringLiteral("Revers"), 1},
        {QStringLiteral("Random Effect"), benchCase.randomModes ? 1 : 0},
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

// CPU seconds per wall second of a process (or of one of its threads), as a
// percentage of one core.
class CpuMeter
{
public:
    explicit CpuMeter(qint64 pid, qint64 tid = 0) : pid(pid), tid(tid), startSeconds(now()) {}
    bool valid() const { return startSeconds >= 0; }
    double percentOver(double wallSeconds) const
    {
        const double end = now();
        return end < 0 || startSeconds < 0 ? -1 : (end - startSeconds) / wallSeconds * 100;
    }

private:
    double now() const { return tid ? threadCpuSeconds(pid, tid) : processCpuSeconds(pid); }

    qint64 pid;
    qint64 tid;
    double startSeconds;
};

struct CaseResult
{
    StepStats steps;
    double idealMs = 0;
    std::size_t dataWrites = 0;
    double cpuPercent = 0;
    double floorPercent = 0;
    double qtFloorPercent = 0;
    double guiPercent = 0;     // the GUI thread's part of cpuPercent
    double xServerPercent = -1;  // the X server's, where there is one
    double peakRssMb = 0;
    std::uint64_t lostWrites = 0;
    QString problem;  // empty when the run was clean
};

CaseResult runCase(const BenchCase &benchCase, const Options &options)
{
    CaseResult result;
    result.idealMs = (benchCase.delayTicks + 1) * 10.0;

    std::vector<std::unique_ptr<HelperProcess>> busy;
    for (int i = 0; i < benchCase.busyProcesses; ++i) {
        busy.push_back(std::make_unique<HelperProcess>(busyOption));
        if (!busy.back()->problem().isEmpty()) {
            result.problem = busy.back()->problem();
            return result;
        }
    }

    XServer xServer;
    ProgramRun run(ProgramRun::Output::ErrorsOnly);
    if (!run.setUpError().isEmpty()) {
        result.problem = run.setUpError();
        return result;
    }
    if (benchCase.screen != Screen::Offscreen) {
        result.problem = xServer.start();
        if (!result.problem.isEmpty())
            return result;
        run.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        run.setEnvironment(QStringLiteral("DISPLAY"), xServer.display());
    }
    if (!run.prepareSettings(settingsFor(benchCase))) {
        result.problem = QStringLiteral("could not write the settings store");
        return result;
    }
    result.problem = run.start(options.program);
    if (!result.problem.isEmpty())
        return result;

    HelperProcess floor(floorOption);
    HelperProcess qtFloor(qtFloorOption);
    for (const HelperProcess *helper : {&floor, &qtFloor}) {
        if (!helper->problem().isEmpty()) {
            result.problem = helper->problem();
            return result;
        }
    }
    QThread::msleep(warmUpMs);
    if (benchCase.screen == Screen::XMinimized) {
        if (minimizeWindowsOf(xServer.display(), run.processId(), &result.problem) == 0)
            return result;
        QThread::msleep(warmUpMs / 4);  // the window's state change reaches the program
    }

    std::uint64_t cursor = run.port().writeCount();
    const CpuMeter program(run.processId());
    const CpuMeter guiThread(run.processId(), run.processId());  // the main thread's id is the process's
    const CpuMeter floorCpu(floor.processId());
    const CpuMeter qtFloorCpu(qtFloor.processId());
    const CpuMeter xServerCpu(xServer.processId());
    const ProcessFigures before = readProcessFigures(run.processId());
    QElapsedTimer wall;
    wall.start();
    std::vector<std::uint64_t> stepTimes;
    while (wall.elapsed() < options.seconds * 1000LL && run.isRunning()) {
        QThread::msleep(pollIntervalMs);
        const dlportio::RegisterWrites batch = run.port().readWrites(cursor);
        result.lostWrites += batch.lost;
        for (const dlportio::RegisterWrite &write : batch.writes) {
            if (write.address == dlportio::dataAddress)
                ++result.dataWrites;
            if (isStepWrite(write.address, write.value))
                stepTimes.push_back(write.timeNs);
        }
    }
    const double wallSeconds = wall.elapsed() / 1000.0;
    result.cpuPercent = program.percentOver(wallSeconds);
    result.floorPercent = floorCpu.percentOver(wallSeconds);
    result.qtFloorPercent = qtFloorCpu.percentOver(wallSeconds);
    result.guiPercent = guiThread.percentOver(wallSeconds);
    if (xServerCpu.valid())
        result.xServerPercent = xServerCpu.percentOver(wallSeconds);
    const ProcessFigures after = readProcessFigures(run.processId());
    if (!before.valid || !after.valid || result.cpuPercent < 0 || result.floorPercent <= 0
        || result.qtFloorPercent <= 0) {
        result.problem = QStringLiteral("the program or a floor ended during the run");
        return result;
    }
    result.peakRssMb = after.peakRssKb / 1024.0;
    if (!benchCase.randomModes)
        result.steps = stepStats(stepTimes, result.idealMs);
    result.problem = run.terminate();
    if (result.problem.isEmpty() && result.lostWrites)
        result.problem = QStringLiteral("%1 ring entries lost: the figures miss steps").arg(result.lostWrites);
    if (result.problem.isEmpty() && result.dataWrites == 0)
        result.problem = QStringLiteral("no steps seen");
    return result;
}

QString figure(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// One line of a table: the case's name to the left of a column 9 wide, then
// every cell to the right of one.
void printTableLine(const QString &name, const QStringList &cells)
{
    QString line = name.leftJustified(9);
    for (const QString &cell : cells)
        line += cell.rightJustified(9);
    std::printf("%s\n", qPrintable(line));
}

void printTableHeader(std::initializer_list<const char *> columns)
{
    QStringList cells;
    for (const char *column : columns)
        cells << QString::fromLatin1(column);
    printTableLine(QStringLiteral("case"), cells);
}

void printRow(const BenchCase &benchCase, const CaseResult &r)
{
    const bool timed = !benchCase.randomModes;
    const QString dash = QStringLiteral("-");
    const QStringList cells{
        timed ? figure(r.idealMs, 0) : dash,
        QString::number(timed ? r.steps.periods : r.dataWrites),
        timed ? figure(r.steps.meanRatio, 5) : dash,
        timed ? figure(r.steps.p50ErrorMs, 3) : dash,
        timed ? figure(r.steps.p99ErrorMs, 3) : dash,
        timed ? figure(r.steps.maxErrorMs, 3) : dash,
        timed ? figure(r.steps.driftMs, 3) : dash,
        figure(r.cpuPercent, 3),
        figure(r.floorPercent, 3),
        figure(r.cpuPercent / r.floorPercent, 2),
        figure(r.qtFloorPercent, 3),
        figure(r.cpuPercent / r.qtFloorPercent, 2),
        figure(r.guiPercent, 3),
        r.xServerPercent >= 0 ? figure(r.xServerPercent, 3) : dash,
        figure(r.peakRssMb, 1),
    };
    printTableLine(QString::fromLatin1(benchCase.name), cells);
    std::fflush(stdout);
}

QString resultLine(const BenchCase &benchCase, const CaseResult &r)
{
    return QString::asprintf("RESULT case=%s ratio=%.5f p50_ms=%.3f p99_ms=%.3f max_ms=%.3f drift_ms=%.3f "
                             "cpu_pct=%.4f floor_pct=%.4f cost_ratio=%.3f qt_floor_pct=%.4f qt_cost_ratio=%.3f "
                             "gui_pct=%.4f x_pct=%.4f rss_mb=%.1f",
                             benchCase.name, r.steps.meanRatio, r.steps.p50ErrorMs, r.steps.p99ErrorMs,
                             r.steps.maxErrorMs, r.steps.driftMs, r.cpuPercent, r.floorPercent,
                             r.cpuPercent / r.floorPercent, r.qtFloorPercent, r.cpuPercent / r.qtFloorPercent,
                             r.guiPercent, r.xServerPercent, r.peakRssMb);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One 20 s run on a shared machine is a noisy measure: the floor itself moves
// by half between runs. The middle of several runs, taken in turns, moves less.
void printMedians(const QHash<QString, QList<CaseResult>> &resultsByCase, int rounds)
{
    std::printf("medians over %d rounds:\n", rounds);
    printTableHeader({"runs", "cpu %", "floor %", "cost", "lowest", "highest", "vs Qt", "gui %"});
    for (const BenchCase &benchCase : allCases) {
        const QList<CaseResult> runs = resultsByCase.value(QLatin1String(benchCase.name));
        if (runs.isEmpty())
            continue;
        QList<double> cpu, floor, cost, qtCost, gui;
        for (const CaseResult &r : runs) {
            cpu << r.cpuPercent;
            floor << r.floorPercent;
            cost << r.cpuPercent / r.floorPercent;
            qtCost << r.cpuPercent / r.qtFloorPercent;
            gui << r.guiPercent;
        }
        const QStringList cells{
            QString::number(runs.size()),
            figure(median(cpu), 3),
            figure(median(floor), 3),
            figure(median(cost), 2),
            figure(*std::min_element(cost.cbegin(), cost.cend()), 2),
            figure(*std::max_element(cost.cbegin(), cost.cend()), 2),
            figure(median(qtCost), 2),
            figure(median(gui), 3),
        };
        printTableLine(QString::fromLatin1(benchCase.name), cells);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // The helper processes are this program started again with an option.
    if (argc == 2 && std::strcmp(argv[1], floorOption) == 0)
        return runFloorProcess();
    if (argc == 2 && std::strcmp(argv[1], qtFloorOption) == 0)
        return runQtFloorProcess(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], busyOption) == 0)
        return runBusyProcess();

    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());

    std::printf("lumora on the simulated port, %d s per case: %s\n", options.seconds, qPrintable(options.program));
    for (const BenchCase &benchCase : allCases) {
        if (options.cases.contains(QLatin1String(benchCase.name)))
            std::printf("  %-9s %s\n", benchCase.name, benchCase.what);
    }
    printTableHeader({"ideal", "steps", "ratio", "p50 ms", "p99 ms", "max ms", "drift ms", "cpu %", "floor %", "cost",
                      "Qt fl %", "vs Qt", "gui %", "X %", "rss MB"});
    std::fflush(stdout);

    QStringList results;
    QHash<QString, QList<CaseResult>> resultsByCase;
    int failures = 0;
    for (int round = 0; round < options.rounds; ++round) {
        for (const BenchCase &benchCase : allCases) {
            if (!options.cases.contains(QLatin1String(benchCase.name)))
                continue;
            const CaseResult r = runCase(benchCase, options);
            if (!r.problem.isEmpty()) {
                ++failures;
                std::printf("%-9s failed: %s\n", benchCase.name, qPrintable(r.problem));
                std::fflush(stdout);
                continue;
            }
            printRow(benchCase, r);
            results << resultLine(benchCase, r);
            resultsByCase[QLatin1String(benchCase.name)] << r;
        }
    }
    if (options.rounds > 1)
        printMedians(resultsByCase, options.rounds);
    std::printf("(ratio: mean step period / ideal; p50/p99/max: |period - ideal|; drift: sum of periods - steps x "
                "ideal; cpu %%: the program's CPU time per wall time, all threads, in %% of one core; floor %%: the "
                "same of the floor process in the same window; cost: cpu / floor; Qt fl %%: the floor as a Qt "
                "program (a 20 ms QTimer on Qt's event loop in place of the 20 ms thread); vs Qt: cpu / Qt fl; "
                "gui %%: the GUI thread's part of cpu %%; X %%: the X server's CPU; rss: peak VmHWM. The random "
                "case has no fixed period: its steps column counts data writes.)\n");
    for (const QString &line : results)
        std::printf("%s\n", qPrintable(line));
    return failures ? 1 : 0;
}
