#pragma once

// What a program costs the machine over one measured window, beside the
// floors that the same window gives to nothing but wake-ups, and the X server
// that draws its window where there is one.

#include <QString>
#include <QtGlobal>

struct CostFigures
{
    double cpuPercent = 0;       // the program's CPU time per wall time, all threads, % of one core
    double floorPercent = 0;
    double qtFloorPercent = 0;
    double guiPercent = 0;       // the program's main (GUI) thread's part of cpuPercent
    double xServerPercent = -1;  // the X server's, where there is one
    double peakRssMb = 0;        // VmHWM
    int sharedLibraries = 0;     // shared objects mapped at the end of the window
};

// CPU seconds per wall second of a process (or of one of its threads), as a
// percentage of one core.
class CpuMeter
{
public:
    explicit CpuMeter(qint64 pid, qint64 tid = 0);
    bool valid() const { return startSeconds >= 0; }
    // Negative when the process is gone.
    double percentOver(double wallSeconds) const;

private:
    double now() const;

    qint64 pid;
    qint64 tid;
    double startSeconds;
};

class CostWindow
{
public:
    // Starts the window now. xServerPid 0: no X server.
    CostWindow(qint64 programPid, qint64 floorPid, qint64 qtFloorPid, qint64 xServerPid);
    // Ends it after wallSeconds: empty when the figures are whole, else why not.
    QString finish(double wallSeconds, CostFigures *figures) const;

private:
    qint64 programPid;
    CpuMeter program;
    CpuMeter guiThread;
    CpuMeter floor;
    CpuMeter qtFloor;
    CpuMeter xServer;
};

// The shared objects (files named *.so or *.so.N) that process pid has mapped.
int sharedLibraryCount(qint64 pid);
