// The whole program at play: starts the built lumora on a simulated port with
// a prepared settings store, lets it play for a while and prints how exactly
// it keeps the step period and what it costs the machine (all its threads:
// window, refresh timer and engine).
//
//   program_bench [--seconds S] [--rounds N] [--program PATH] [--cases default,xvfb,...]
//
// The qlcplus case runs the peer console QLC+ instead (bench/qlcpluscase.h)
// and sets the program's xvfb case beside it. The cases under Xvfb also time
// the start to the first window, from outside (bench/windowwatch.h).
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

#include "bench/costwindow.h"
#include "bench/helperprocesses.h"
#include "bench/privatenetwork.h"
#include "bench/qlcpluscase.h"
#include "bench/stepstats.h"
#include "bench/windowwatch.h"
#include "bench/xserver.h"
#include "tests/support/programrun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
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
    bool peer = false;  // QLC+ in place of the program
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
    {"qlcplus", "QLC+ (a DMX console) playing the same running light on its Loopback output, under Xvfb", 22, 0,
     false, Screen::XVisible, 0, true},
};

// The goals against the peer, with sound sync off.
constexpr double cpuGoalAgainstPeer = 0.8;
constexpr double rssGoalAgainstPeer = 0.35;
constexpr double firstWindowGoalMs = 80;

// Start-up (the window being built, the library loaded, the first ticks) is
// not what the operator lives with for hours: it is left out of every figure.
constexpr int warmUpMs = 2000;
// The ring holds 4096 writes; the engine makes about 500 a second.
constexpr int pollIntervalMs = 100;
constexpr int firstWindowTimeoutMs = 30000;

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

struct CaseResult
{
    StepStats steps;
    double idealMs = 0;
    std::size_t dataWrites = 0;
    CostFigures cost;
    double firstWindowMs = -1;     // under Xvfb: the start to the first map of a window
    double watchRoundTripMs = -1;  // how late the window watch may be, at most
    double versionMs = -1;         // `lumora --version`, start to exit (xvfb case)
    std::uint64_t lostWrites = 0;
    ChaseCheck chase;              // the peer's check run
    double checkCpuPercent = -1;
    QString problem;  // empty when the run was clean
};

// Wall time of `program --version`, start to exit: what starting the program
// costs before it does anything of its own. Negative when it failed.
double versionWallMs(const QString &program)
{
    QProcess version;
    version.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer wall;
    wall.start();
    version.start(program, {QStringLiteral("--version")});
    const bool ended = version.waitForFinished(firstWindowTimeoutMs);
    const double ms = wall.nsecsElapsed() / 1e6;
    return ended && version.exitStatus() == QProcess::NormalExit && version.exitCode() == 0 ? ms : -1;
}

CaseResult runPeerCase(const BenchCase &benchCase, const Options &options)
{
    CaseResult result;
    result.idealMs = (benchCase.delayTicks + 1) * 10.0;
    const QlcPlusResult peer = runQlcPlusCase(qlcPlusProgram(), options.seconds, int(result.idealMs), warmUpMs);
    result.cost = peer.cost;
    result.firstWindowMs = peer.firstWindowMs;
    result.watchRoundTripMs = peer.watchRoundTripMs;
    result.chase = peer.chase;
    result.checkCpuPercent = peer.checkCpuPercent;
    result.problem = peer.problem;
    return result;
}

CaseResult runCase(const BenchCase &benchCase, const Options &options)
{
    if (benchCase.peer)
        return runPeerCase(benchCase, options);
    CaseResult result;
    result.idealMs = (benchCase.delayTicks + 1) * 10.0;
    if (benchCase.screen == Screen::XVisible) {
        result.versionMs = versionWallMs(options.program);
        if (result.versionMs < 0) {
            result.problem = QStringLiteral("%1 --version failed").arg(options.program);
            return result;
        }
    }

    std::vector<std::unique_ptr<HelperProcess>> busy;
    for (int i = 0; i < benchCase.busyProcesses; ++i) {
        busy.push_back(std::make_unique<HelperProcess>(busyOption));
        if (!busy.back()->problem().isEmpty()) {
            result.problem = busy.back()->problem();
            return result;
        }
    }

    XServer xServer;
    auto windows = std::make_unique<WindowWatch>();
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
        run.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), xServer.sessionBusAddress());
        result.problem = windows->start(xServer.display());
        if (!result.problem.isEmpty())
            return result;
    }
    if (!run.prepareSettings(settingsFor(benchCase))) {
        result.problem = QStringLiteral("could not write the settings store");
        return result;
    }
    const std::int64_t startNs = monotonicNowNs();
    result.problem = run.start(options.program);
    if (!result.problem.isEmpty())
        return result;
    if (benchCase.screen != Screen::Offscreen) {
        // Before the floors start: they would only slow the start down.
        const std::int64_t firstMapNs = windows->firstMapOf(run.processId(), firstWindowTimeoutMs);
        if (firstMapNs < 0) {
            result.problem = QStringLiteral("no window of the program mapped within %1 ms").arg(firstWindowTimeoutMs);
            return result;
        }
        result.firstWindowMs = (firstMapNs - startNs) / 1e6;
        result.watchRoundTripMs = windows->ownRoundTripMs();
    }
    windows.reset();  // an X client less during the measured window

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
    const CostWindow costWindow(run.processId(), floor.processId(), qtFloor.processId(), xServer.processId());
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
    result.problem = costWindow.finish(wall.elapsed() / 1000.0, &result.cost);
    if (!result.problem.isEmpty())
        return result;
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
    // The peer's steps are not seen in the measured run (its output is
    // internal); its check's steps are printed below the row.
    const bool timed = !benchCase.randomModes && !benchCase.peer;
    const QString dash = QStringLiteral("-");
    const QStringList cells{
        timed || benchCase.peer ? figure(r.idealMs, 0) : dash,
        benchCase.peer ? dash : QString::number(timed ? r.steps.periods : r.dataWrites),
        timed ? figure(r.steps.meanRatio, 5) : dash,
        timed ? figure(r.steps.p50ErrorMs, 3) : dash,
        timed ? figure(r.steps.p99ErrorMs, 3) : dash,
        timed ? figure(r.steps.maxErrorMs, 3) : dash,
        timed ? figure(r.steps.driftMs, 3) : dash,
        figure(r.cost.cpuPercent, 3),
        figure(r.cost.floorPercent, 3),
        figure(r.cost.cpuPercent / r.cost.floorPercent, 2),
        figure(r.cost.qtFloorPercent, 3),
        figure(r.cost.cpuPercent / r.cost.qtFloorPercent, 2),
        figure(r.cost.guiPercent, 3),
        r.cost.xServerPercent >= 0 ? figure(r.cost.xServerPercent, 3) : dash,
        figure(r.cost.peakRssMb, 1),
        r.firstWindowMs >= 0 ? figure(r.firstWindowMs, 1) : dash,
    };
    printTableLine(QString::fromLatin1(benchCase.name), cells);
    if (benchCase.peer)
        std::printf("          check with its output on Art-Net: %s; QLC+ took %.3f %% CPU there\n",
                    qPrintable(r.chase.summary), r.checkCpuPercent);
    if (r.firstWindowMs >= 0)
        std::printf("          first window %.1f ms after the start (the watch is late by at most %.2f ms); %d shared "
                    "libraries mapped\n",
                    r.firstWindowMs, r.watchRoundTripMs, r.cost.sharedLibraries);
    if (r.versionMs >= 0)
        std::printf("          --version: %.1f ms from the start to the exit\n", r.versionMs);
    std::fflush(stdout);
}

QString resultLine(const BenchCase &benchCase, const CaseResult &r)
{
    const CostFigures &c = r.cost;
    QString line = QString::asprintf("RESULT case=%s ", benchCase.name);
    if (!benchCase.peer)
        line += QString::asprintf("ratio=%.5f p50_ms=%.3f p99_ms=%.3f max_ms=%.3f drift_ms=%.3f ", r.steps.meanRatio,
                                  r.steps.p50ErrorMs, r.steps.p99ErrorMs, r.steps.maxErrorMs, r.steps.driftMs);
    line += QString::asprintf("cpu_pct=%.4f floor_pct=%.4f cost_ratio=%.3f qt_floor_pct=%.4f qt_cost_ratio=%.3f "
                              "gui_pct=%.4f x_pct=%.4f rss_mb=%.1f",
                              c.cpuPercent, c.floorPercent, c.cpuPercent / c.floorPercent, c.qtFloorPercent,
                              c.cpuPercent / c.qtFloorPercent, c.guiPercent, c.xServerPercent, c.peakRssMb);
    if (r.firstWindowMs >= 0)
        line += QString::asprintf(" first_window_ms=%.1f shared_libs=%d", r.firstWindowMs, c.sharedLibraries);
    if (r.versionMs >= 0)
        line += QString::asprintf(" version_ms=%.1f", r.versionMs);
    if (benchCase.peer)
        line += QString::asprintf(" check_steps=%d check_expected=%d check_in_order=%d check_period_ms=%.2f "
                                  "check_cpu_pct=%.4f",
                                  r.chase.steps, r.chase.expectedSteps, r.chase.inOrder, r.chase.meanPeriodMs,
                                  r.checkCpuPercent);
    return line;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template<typename Figure>
QList<double> figuresOf(const QList<CaseResult> &runs, Figure figureOf)
{
    QList<double> values;
    for (const CaseResult &r : runs)
        values << figureOf(r);
    return values;
}

double medianCpu(const QList<CaseResult> &runs)
{
    return median(figuresOf(runs, [](const CaseResult &r) { return r.cost.cpuPercent; }));
}
double medianCost(const QList<CaseResult> &runs)
{
    return median(figuresOf(runs, [](const CaseResult &r) { return r.cost.cpuPercent / r.cost.floorPercent; }));
}
double medianRss(const QList<CaseResult> &runs)
{
    return median(figuresOf(runs, [](const CaseResult &r) { return r.cost.peakRssMb; }));
}
double medianFirstWindow(const QList<CaseResult> &runs)
{
    return median(figuresOf(runs, [](const CaseResult &r) { return r.firstWindowMs; }));
}

// One 20 s run on a shared machine is a noisy measure: the floor itself moves
// by half between runs. The middle of several runs, taken in turns, moves less.
void printMedians(const QHash<QString, QList<CaseResult>> &resultsByCase, int rounds)
{
    std::printf("medians over %d rounds:\n", rounds);
    printTableHeader({"runs", "cpu %", "floor %", "cost", "lowest", "highest", "vs Qt", "gui %", "rss MB", "1st win"});
    for (const BenchCase &benchCase : allCases) {
        const QList<CaseResult> runs = resultsByCase.value(QLatin1String(benchCase.name));
        if (runs.isEmpty())
            continue;
        const QList<double> cost = figuresOf(runs, [](const CaseResult &r) { return r.cost.cpuPercent / r.cost.floorPercent; });
        const bool windowed = runs.first().firstWindowMs >= 0;
        const QStringList cells{
            QString::number(runs.size()),
            figure(medianCpu(runs), 3),
            figure(median(figuresOf(runs, [](const CaseResult &r) { return r.cost.floorPercent; })), 3),
            figure(median(cost), 2),
            figure(*std::min_element(cost.cbegin(), cost.cend()), 2),
            figure(*std::max_element(cost.cbegin(), cost.cend()), 2),
            figure(median(figuresOf(runs, [](const CaseResult &r) { return r.cost.cpuPercent / r.cost.qtFloorPercent; })), 2),
            figure(median(figuresOf(runs, [](const CaseResult &r) { return r.cost.guiPercent; })), 3),
            figure(medianRss(runs), 1),
            windowed ? figure(medianFirstWindow(runs), 1) : QStringLiteral("-"),
        };
        printTableLine(QString::fromLatin1(benchCase.name), cells);
    }
    std::fflush(stdout);
}

QString goalMark(double value, double goal)
{
    return value <= goal ? QStringLiteral("met") : QStringLiteral("NOT met");
}

// The program's xvfb case against the peer, each the middle of its runs. CPU
// as measured, and each against the floor of its own runs (the machine's
// noise falls out of that one); memory; the start to the first window.
QStringList printComparison(const QList<CaseResult> &lumora, const QList<CaseResult> &peer)
{
    const double cpuRatio = medianCpu(lumora) / medianCpu(peer);
    const double costRatio = medianCost(lumora) / medianCost(peer);
    const double rssRatio = medianRss(lumora) / medianRss(peer);
    const double lumoraWindow = medianFirstWindow(lumora);
    const double peerWindow = medianFirstWindow(peer);
    std::printf("lumora (xvfb) against QLC+ (qlcplus), medians of %d and %d runs:\n", int(lumora.size()),
                int(peer.size()));
    std::printf("  CPU       %.3f %% / %.3f %% = %.2f (goal at most %.2f: %s); against each one's floor: %.2f\n",
                medianCpu(lumora), medianCpu(peer), cpuRatio, cpuGoalAgainstPeer,
                qPrintable(goalMark(cpuRatio, cpuGoalAgainstPeer)), costRatio);
    std::printf("  peak RSS  %.1f MB / %.1f MB = %.2f (goal at most %.2f: %s)\n", medianRss(lumora), medianRss(peer),
                rssRatio, rssGoalAgainstPeer, qPrintable(goalMark(rssRatio, rssGoalAgainstPeer)));
    std::printf("  first window  lumora %.1f ms (goal at most %.0f ms: %s), QLC+ %.1f ms\n", lumoraWindow,
                firstWindowGoalMs, qPrintable(goalMark(lumoraWindow, firstWindowGoalMs)), peerWindow);
    std::fflush(stdout);
    return {QString::asprintf("RESULT compare=xvfb/qlcplus cpu_ratio=%.3f floor_cost_ratio=%.3f rss_ratio=%.3f "
                              "lumora_first_window_ms=%.1f qlcplus_first_window_ms=%.1f",
                              cpuRatio, costRatio, rssRatio, lumoraWindow, peerWindow)};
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
    if (argc > 1 && std::strcmp(argv[1], privateExecOption) == 0)
        return runPrivateExec(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], privateArtNetOption) == 0)
        return runPrivateArtNetWatch(argc, argv);

    QCoreApplication app(argc, argv);
    Options options = parseOptions(app.arguments());

    std::printf("lumora on the simulated port, %d s per case: %s\n", options.seconds, qPrintable(options.program));
    const QString peerProgram = qlcPlusProgram();
    for (const BenchCase &benchCase : allCases) {
        if (!options.cases.contains(QLatin1String(benchCase.name)))
            continue;
        if (benchCase.peer && peerProgram.isEmpty()) {
            std::printf("  %-9s qlcplus not installed\n", benchCase.name);
            options.cases.removeAll(QLatin1String(benchCase.name));
            continue;
        }
        std::printf("  %-9s %s\n", benchCase.name, benchCase.what);
    }
    printTableHeader({"ideal", "steps", "ratio", "p50 ms", "p99 ms", "max ms", "drift ms", "cpu %", "floor %", "cost",
                      "Qt fl %", "vs Qt", "gui %", "X %", "rss MB", "1st win"});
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
    const QList<CaseResult> lumoraRuns = resultsByCase.value(QStringLiteral("xvfb"));
    const QList<CaseResult> peerRuns = resultsByCase.value(QStringLiteral("qlcplus"));
    if (!lumoraRuns.isEmpty() && !peerRuns.isEmpty())
        results << printComparison(lumoraRuns, peerRuns);
    std::printf("(ratio: mean step period / ideal; p50/p99/max: |period - ideal|; drift: sum of periods - steps x "
                "ideal; cpu %%: the program's CPU time per wall time, all threads, in %% of one core; floor %%: the "
                "same of the floor process in the same window; cost: cpu / floor; Qt fl %%: the floor as a Qt "
                "program (a 20 ms QTimer on Qt's event loop in place of the 20 ms thread); vs Qt: cpu / Qt fl; "
                "gui %%: the GUI thread's part of cpu %%; X %%: the X server's CPU; rss: peak VmHWM; 1st win: the "
                "start to the first map of a window, under Xvfb. The random case has no fixed period: its steps "
                "column counts data writes. qlcplus: QLC+ with the same chase on its Loopback output; its steps "
                "are counted in a check run of its own with the output on Art-Net.)\n");
    for (const QString &line : results)
        std::printf("%s\n", qPrintable(line));
    return failures ? 1 : 0;
}
