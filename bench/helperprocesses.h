#pragma once

// The processes that program_bench runs beside the program: the floor, which
// costs what the design's two wake-ups cost and nothing else, and busy
// processes that load the cores. Both are program_bench itself, started with
// a mode option, so each is a process of its own that is measured (or that
// competes) like the program.

#include <QProcess>
#include <QString>

#include <cstdint>

// The floor: one thread woken every 10 ms and one every 20 ms, each on
// absolute deadlines, doing nothing else. Runs until SIGTERM.
int runFloorProcess();

// The floor as a Qt program: the 10 ms thread as above, and a 20 ms QTimer on
// Qt's own event loop (the UNIX dispatcher, as lumora uses) with an empty
// slot, in place of the 20 ms thread. What lumora costs beyond this is its
// own doing; what this costs beyond the floor is Qt's.
int runQtFloorProcess(int argc, char *argv[]);

// Spins on one core until SIGTERM.
int runBusyProcess();

// The options that make program_bench one of those processes.
inline const char floorOption[] = "--floor";
inline const char qtFloorOption[] = "--qt-floor";
inline const char busyOption[] = "--busy";

// program_bench started again with one of the options above, ended by SIGTERM.
class HelperProcess
{
public:
    explicit HelperProcess(const char *modeOption);
    ~HelperProcess();
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

    // Empty when it runs, else why not.
    QString problem() const { return startProblem; }
    qint64 processId() const { return process.processId(); }

private:
    QProcess process;
    QString startProblem;
};

// SIGTERM, then SIGKILL if it has not ended within seconds; waits for the end.
void endProcess(QProcess &process);

// CLOCK_MONOTONIC now, in ns.
std::int64_t monotonicNowNs();

// The CPU time of one thread of a process (the scheduler's own sum, from
// /proc/PID/task/TID/schedstat) in seconds; negative when it is gone.
double threadCpuSeconds(qint64 pid, qint64 tid);

// The CPU time of a whole process (all its threads, also the ended ones) in
// seconds, from the kernel's per-process CPU clock: exact to the nanosecond,
// where /proc's figures count 10 ms ticks. Negative when the process is gone.
double processCpuSeconds(qint64 pid);
