// How late the engine thread wakes for its 10 ms ticks while the window is
// shown and used, with busy processes on the cores, beside bare real-time
// threads, one held on each core, that tick the same way (bench/bareticker.h):
//
//   wake_bench [--seconds S] [--busy N] [--program PATH] [--seed N] [--no-clicks] [--ordinary]
//
// The program runs on an X server of its own (Xvfb) with its window shown; an
// operator clicks the window's controls (xdotool, every 0.5 to 2.5 s); N
// processes (default 2) spin on the cores. --ordinary starts the program
// without the right to real-time priority (CAP_SYS_NICE taken away), as an
// ordinary user without an RLIMIT_RTPRIO runs it (RealtimeKit, where it runs,
// may still lend it); the bare threads keep it.
//
// Printed: the wake-ups, the largest, p99.9 and p99 lateness of the engine
// and of each bare thread, every moment one was later than 20 ms with how
// late the other was then, and whether they coincide. One summary line
// starts with "RESULT " for scripts.

#include "bench/bareticker.h"
#include "bench/helperprocesses.h"
#include "bench/wakeseries.h"
#include "bench/windowclicker.h"
#include "bench/xserver.h"
#include "engine/promptwakeups.h"
#include "tests/support/programrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sched.h>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t lateThresholdNs = 20'000'000;
// The window being built and the first ticks are not what the operator lives
// with: left out of the figures.
constexpr int warmUpMs = 3000;
// The ring holds 4096 writes, about ten seconds of ticks.
constexpr int pollIntervalMs = 100;
// A playing engine writes the port every tick: a silence this long means it
// stopped, which the wake-up figures alone would not show.
constexpr std::int64_t engineSilenceNs = 1'000'000'000;
constexpr int shortestClickGapMs = 500;
constexpr int longestClickGapMs = 2500;

struct Options
{
    int seconds = 600;
    int busy = 2;
    bool clicks = true;
    bool ordinary = false;
    quint32 seed = 0;
    QString program;
};

Options parseOptions(const QStringList &args)
{
    Options options;
    options.program = QCoreApplication::applicationDirPath() + QStringLiteral("/lumora");
    options.seed = QRandomGenerator::global()->generate();
    for (int i = 1; i < args.size(); ++i) {
        const QString value = args.value(i + 1);
        if (args[i] == QLatin1String("--no-clicks"))
            options.clicks = false;
        else if (args[i] == QLatin1String("--ordinary"))
            options.ordinary = true;
        else if (args[i] == QLatin1String("--seconds") && ++i)
            options.seconds = value.toInt();
        else if (args[i] == QLatin1String("--busy") && ++i)
            options.busy = value.toInt();
        else if (args[i] == QLatin1String("--seed") && ++i)
            options.seed = value.toUInt();
        else if (args[i] == QLatin1String("--program") && ++i)
            options.program = QFileInfo(value).absoluteFilePath();  // it runs in a directory of its own
    }
    return options;
}

// The first settings of the default show: the running light at delay 22.
QVariantMap showSettings()
{
    return {
        {QStringLiteral("Effect"), 0},
        {QStringLiteral("Delay"), 22},
        {QStringLiteral("Revers"), 1},
        {QStringLiteral("Maska Out Pin"), 255},
        {QStringLiteral("Start"), 1},
        {QStringLiteral("Takting Generator"), 1},
        {QStringLiteral("Auto Save Settings"), false},
    };
}

struct EngineThread
{
    qint64 tid = -1;
    QString policy;
};

// The fields of /proc/PID/task/TID/stat after the name's ")": field n of the
// line is element n - 3.
QList<QByteArray> threadStatFields(qint64 pid, qint64 tid)
{
    QFile stat(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

// The engine is the program's thread named LptPort that started first (the
// thread that writes its random-change lines inherits the name).
EngineThread findEngineThread(qint64 pid)
{
    EngineThread engine;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "LptPort")
            continue;
        if (engine.tid < 0 || task.toLongLong() < engine.tid)
            engine.tid = task.toLongLong();
    }
    const QList<QByteArray> fields = threadStatFields(pid, engine.tid);
    const int priority = fields.value(37).toInt();  // rt_priority
    const int policy = fields.value(38).toInt();
    engine.policy = policy == SCHED_FIFO    ? QStringLiteral("SCHED_FIFO priority %1").arg(priority)
                    : policy == SCHED_RR    ? QStringLiteral("SCHED_RR priority %1 (lent by RealtimeKit)").arg(priority)
                    : policy == SCHED_OTHER ? QStringLiteral("SCHED_OTHER (no real-time priority)")
                                            : QStringLiteral("policy %1 priority %2").arg(policy).arg(priority);
    return engine;
}

// What the engine thread went through: page faults (each may wait for the
// process's memory map, or for the disk) and times it was put off a core.
struct ThreadEvents
{
    long long minorFaults = 0;
    long long majorFaults = 0;
    long long involuntarySwitches = 0;
};

ThreadEvents threadEvents(qint64 pid, qint64 tid)
{
    ThreadEvents events;
    const QList<QByteArray> fields = threadStatFields(pid, tid);
    events.minorFaults = fields.value(7).toLongLong();
    events.majorFaults = fields.value(9).toLongLong();
    QFile status(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(tid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("nonvoluntary_ctxt_switches:"))
                events.involuntarySwitches = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return events;
}

// The wake-ups of the bare thread on one core.
struct BareSeries
{
    int cpu;
    std::vector<Wake> wakes;
};

struct Run
{
    std::vector<Wake> engine;
    std::vector<BareSeries> bare;
    std::vector<double> tickBodiesMs;
    std::int64_t startNs = 0;
    EngineThread engineThread;
    ThreadEvents engineEvents;
    int clicks = 0;
    int clickFailures = 0;
    QString lastClickProblem;
    std::uint64_t lostWrites = 0;
    QString problem;
};

Run runSoak(const Options &options)
{
    Run result;
    std::vector<std::unique_ptr<BareTicker>> bare = bareTickersOnEveryCpu(options.seconds);
    std::vector<std::unique_ptr<HelperProcess>> busy;
    for (int i = 0; i < options.busy; ++i) {
        busy.push_back(std::make_unique<HelperProcess>(busyOption));
        if (!busy.back()->problem().isEmpty()) {
            result.problem = busy.back()->problem();
            return result;
        }
    }
    XServer xServer;
    result.problem = xServer.start();
    if (!result.problem.isEmpty())
        return result;
    ProgramRun program(ProgramRun::Output::ErrorsOnly);
    if (!program.setUpError().isEmpty()) {
        result.problem = program.setUpError();
        return result;
    }
    program.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setEnvironment(QStringLiteral("DISPLAY"), xServer.display());
    program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), xServer.sessionBusAddress());
    if (!program.prepareSettings(showSettings())) {
        result.problem = QStringLiteral("could not write the settings store");
        return result;
    }
    if (options.ordinary) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) {
            result.problem = QStringLiteral("--ordinary needs setpriv (package util-linux)");
            return result;
        }
        // setpriv executes the program in its own process: the pid stays.
        result.problem = program.start(setpriv, QString(), {QStringLiteral("--bounding-set=-sys_nice"), options.program});
    } else {
        result.problem = program.start(options.program);
    }
    if (!result.problem.isEmpty())
        return result;

    WindowClicker clicker(xServer.display(), program.processId(), options.seed);
    result.problem = clicker.findWindow();
    if (!result.problem.isEmpty())
        return result;
    QThread::msleep(warmUpMs);
    result.engineThread = findEngineThread(program.processId());
    if (result.engineThread.tid < 0) {
        result.problem = QStringLiteral("the program has no engine thread (LptPort): is the port library there?");
        return result;
    }
    for (const auto &ticker : bare) {
        if (!ticker->start()) {
            result.problem = QStringLiteral("the bare thread on CPU %1 was refused its core or real-time priority: "
                                            "run as root or with CAP_SYS_NICE, or raise RLIMIT_RTPRIO")
                                 .arg(ticker->cpu());
            return result;
        }
    }
    const ThreadEvents eventsBefore = threadEvents(program.processId(), result.engineThread.tid);

    QRandomGenerator random(options.seed);
    EngineWakes engine;
    std::uint64_t cursor = program.port().writeCount();
    result.startNs = monotonicNowNs();
    QElapsedTimer wall;
    wall.start();
    qint64 nextClickMs = random.bounded(shortestClickGapMs, longestClickGapMs);
    while (wall.elapsed() < options.seconds * 1000LL && program.isRunning()) {
        engine.take(program.port().readWrites(cursor));
        if (options.clicks && wall.elapsed() >= nextClickMs) {
            const QString problem = clicker.clickOnce();
            if (!problem.isEmpty()) {
                ++result.clickFailures;
                result.lastClickProblem = problem;
            }
            nextClickMs = wall.elapsed() + random.bounded(shortestClickGapMs, longestClickGapMs);
        }
        QThread::msleep(pollIntervalMs);
    }
    engine.take(program.port().readWrites(cursor));
    const std::int64_t endNs = monotonicNowNs();
    const ThreadEvents eventsAfter = threadEvents(program.processId(), result.engineThread.tid);
    result.engineEvents = {eventsAfter.minorFaults - eventsBefore.minorFaults,
                           eventsAfter.majorFaults - eventsBefore.majorFaults,
                           eventsAfter.involuntarySwitches - eventsBefore.involuntarySwitches};
    for (const auto &ticker : bare)
        result.bare.push_back({ticker->cpu(), ticker->finish()});
    result.engine = engine.wakes();
    result.tickBodiesMs = engine.tickBodiesMs();
    result.lostWrites = engine.lostWrites();
    result.clicks = clicker.clicks();
    if (!program.isRunning()) {
        result.problem = QStringLiteral("the program ended during the run (exit code %1)").arg(program.exitCode());
        return result;
    }
    result.problem = program.terminate();
    if (result.problem.isEmpty() && result.lostWrites)
        result.problem = QStringLiteral("%1 ring entries lost: the engine's figures miss ticks").arg(result.lostWrites);
    if (result.problem.isEmpty() && result.engine.empty())
        result.problem = QStringLiteral("no tick of the engine seen");
    if (result.problem.isEmpty() && endNs - engine.lastWriteNs() > engineSilenceNs)
        result.problem = QStringLiteral("the engine's port writes stopped %1 s into the run")
                             .arg((engine.lastWriteNs() - result.startNs) / 1e9, 0, 'f', 1);
    return result;
}

void printFigures(const QString &who, const WakeFigures &figures)
{
    std::printf("  %-7s %8zu wakes   max %8.3f ms   p99.9 %7.3f ms   p99 %7.3f ms   over 20 ms: %zu\n",
                qPrintable(who), figures.wakes, figures.maxMs, figures.p999Ms, figures.p99Ms, figures.over.size());
}

QString bareName(const BareSeries &series)
{
    return QStringLiteral("cpu%1").arg(series.cpu);
}

// How late the bare threads were during [fromNs, toNs]: the latest of them,
// and its name.
std::pair<double, QString> bareLateDuring(const std::vector<BareSeries> &bare, std::int64_t fromNs, std::int64_t toNs)
{
    std::pair<double, QString> latest{0, QStringLiteral("bare")};
    for (const BareSeries &series : bare) {
        const double ms = lateMsDuring(series.wakes, fromNs, toNs);
        if (ms > latest.first)
            latest = {ms, bareName(series)};
    }
    return latest;
}

bool overThreshold(double ms)
{
    return ms * 1e6 > lateThresholdNs;
}

}

int main(int argc, char *argv[])
{
    // The busy processes are this program started again with an option.
    if (argc == 2 && std::strcmp(argv[1], busyOption) == 0)
        return runBusyProcess();

    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());
    std::printf("lumora with its window shown under Xvfb, %d busy process(es), %s, %d s, seed %u%s: %s\n",
                options.busy, options.clicks ? "an operator clicking" : "nobody clicking", options.seconds,
                options.seed, options.ordinary ? ", without the right to real-time priority" : "",
                qPrintable(options.program));
    std::fflush(stdout);

    const Run run = runSoak(options);
    if (!run.problem.isEmpty()) {
        std::printf("failed: %s\n", qPrintable(run.problem));
        return 1;
    }
    std::printf("engine thread %lld: %s; bare threads: SCHED_FIFO priority %d, one held on each of %zu CPUs\n",
                run.engineThread.tid, qPrintable(run.engineThread.policy), realTimePriority, run.bare.size());
    std::printf("engine thread during the run: %lld minor and %lld major page faults, %lld times put off its CPU\n",
                run.engineEvents.minorFaults, run.engineEvents.majorFaults, run.engineEvents.involuntarySwitches);
    if (!run.tickBodiesMs.empty())
        std::printf("engine tick, its first port write to its last: longest %.3f ms, p99.9 %.3f ms\n",
                    run.tickBodiesMs.back(), run.tickBodiesMs[run.tickBodiesMs.size() * 999 / 1000]);
    std::printf("clicks: %d made, %d failed%s%s\n", run.clicks, run.clickFailures,
                run.clickFailures ? "; the last: " : "", qPrintable(run.lastClickProblem));
    const WakeFigures engine = wakeFigures(run.engine, lateThresholdNs);
    printFigures(QStringLiteral("engine"), engine);
    std::vector<Wake> allBare;
    std::size_t bareOver = 0;
    double bareMaxMs = 0;
    for (const BareSeries &series : run.bare) {
        const WakeFigures figures = wakeFigures(series.wakes, lateThresholdNs);
        printFigures(bareName(series), figures);
        bareOver += figures.over.size();
        bareMaxMs = std::max(bareMaxMs, figures.maxMs);
        allBare.insert(allBare.end(), series.wakes.begin(), series.wakes.end());
    }
    const WakeFigures bare = wakeFigures(allBare, lateThresholdNs);

    std::size_t engineShared = 0;
    for (const Wake &wake : engine.over) {
        const auto [bareMs, who] = bareLateDuring(run.bare, wake.deadlineNs, wake.wakeNs);
        engineShared += overThreshold(bareMs) ? 1 : 0;
        std::printf("  engine  late %7.3f ms at %9.3f s; the latest bare thread (%s) late %7.3f ms then%s\n",
                    wake.lateNs() / 1e6, (wake.deadlineNs - run.startNs) / 1e9, qPrintable(who), bareMs,
                    overThreshold(bareMs) ? " (both)" : "");
    }
    std::size_t bareShared = 0;
    for (const BareSeries &series : run.bare) {
        for (const Wake &wake : wakeFigures(series.wakes, lateThresholdNs).over) {
            const double engineMs = lateMsDuring(run.engine, wake.deadlineNs, wake.wakeNs);
            bareShared += overThreshold(engineMs) ? 1 : 0;
            std::printf("  %-7s late %7.3f ms at %9.3f s; engine late %7.3f ms then%s\n", qPrintable(bareName(series)),
                        wake.lateNs() / 1e6, (wake.deadlineNs - run.startNs) / 1e9, engineMs,
                        overThreshold(engineMs) ? " (both)" : "");
        }
    }
    const std::size_t engineAlone = engine.over.size() - engineShared;
    std::printf("  engine late over 20 ms: %zu, with a bare thread late too: %zu, alone: %zu%s\n", engine.over.size(),
                engineShared, engineAlone,
                engine.over.empty()   ? " (no wake-up of the engine later than 20 ms)"
                : engineAlone == 0    ? " (each one a stall of the machine: a bare thread was late with it)"
                                      : " (late alone: the bare threads were on time)");
    std::printf("  bare threads late over 20 ms: %zu, with the engine late too: %zu (a core the engine was not on "
                "stalls the bare thread alone)\n",
                bareOver, bareShared);
    std::printf("(lateness: the wake-up after the deadline slept for. The engine's, from the simulated port's "
                "ring: the first write of each tick against its grid of deadlines, found as its earliest wake-up; "
                "the bare threads' exact.)\n");
    std::printf("RESULT seconds=%d busy=%d clicks=%d ordinary=%d engine_wakes=%zu engine_max_ms=%.3f "
                "engine_p999_ms=%.3f engine_p99_ms=%.3f engine_over20=%zu engine_alone=%zu bare_wakes=%zu "
                "bare_max_ms=%.3f bare_p999_ms=%.3f bare_p99_ms=%.3f bare_over20=%zu bare_shared=%zu\n",
                options.seconds, options.busy, run.clicks, options.ordinary ? 1 : 0, engine.wakes, engine.maxMs,
                engine.p999Ms, engine.p99Ms, engine.over.size(), engineAlone, bare.wakes, bareMaxMs, bare.p999Ms,
                bare.p99Ms, bareOver, bareShared);
    return 0;
}
