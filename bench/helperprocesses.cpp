#include "bench/helperprocesses.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::int64_t nsPerSecond = 1'000'000'000;
constexpr int startTimeoutMs = 10000;
constexpr int exitTimeoutMs = 10000;

void wakeEvery(std::int64_t periodNs, std::int64_t firstNs)
{
    for (std::int64_t deadline = firstNs;; deadline += periodNs) {
        const timespec next{static_cast<time_t>(deadline / nsPerSecond), static_cast<long>(deadline % nsPerSecond)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
    }
}

constexpr std::int64_t tickNs = 10'000'000;

}

std::int64_t monotonicNowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * nsPerSecond + now.tv_nsec;
}

int runFloorProcess()
{
    // The engine's tick and the window's refresh, without the engine and the
    // window. The program's two threads start their clocks independently, so
    // their wake-ups fall apart: here half a tick apart. (Woken together,
    // the second wake-up finds the process warm and costs less.)
    const std::int64_t start = monotonicNowNs() + tickNs;
    std::thread engineLike(wakeEvery, tickNs, start);
    std::thread refreshLike(wakeEvery, 2 * tickNs, start + tickNs / 2);
    engineLike.detach();
    refreshLike.detach();
    for (;;)
        pause();  // SIGTERM ends the process
}

int runQtFloorProcess(int argc, char *argv[])
{
    qputenv("QT_NO_GLIB", QByteArrayLiteral("1"));
    QCoreApplication app(argc, argv);
    std::thread engineLike(wakeEvery, tickNs, monotonicNowNs() + tickNs);
    engineLike.detach();
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, &app, [] {});
    refresh.start(int(2 * tickNs / 1'000'000));
    return app.exec();  // SIGTERM ends the process
}

int runBusyProcess()
{
    std::atomic<unsigned long> spins{0};
    for (;;)
        spins.fetch_add(1, std::memory_order_relaxed);
}

HelperProcess::HelperProcess(const char *modeOption)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(modeOption)});
    if (!process.waitForStarted(startTimeoutMs))
        startProblem = QStringLiteral("%1 did not start: %2").arg(QLatin1String(modeOption), process.errorString());
}

HelperProcess::~HelperProcess()
{
    endProcess(process);
}

void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(exitTimeoutMs)) {
        process.kill();
        process.waitForFinished(exitTimeoutMs);
    }
}

double threadCpuSeconds(qint64 pid, qint64 tid)
{
    QFile schedstat(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(tid));
    if (!schedstat.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qulonglong ns = schedstat.readLine().split(' ').value(0).toULongLong(&ok);
    return ok ? double(ns) / nsPerSecond : -1;
}

double processCpuSeconds(qint64 pid)
{
    clockid_t clock{};
    if (pid <= 0 || clock_getcpuclockid(static_cast<pid_t>(pid), &clock) != 0)
        return -1;
    timespec used{};
    if (clock_gettime(clock, &used) != 0)
        return -1;
    return double(used.tv_sec) + double(used.tv_nsec) / nsPerSecond;
}
