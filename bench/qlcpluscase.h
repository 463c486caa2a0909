#pragma once

// The peer users would pick instead of the program: QLC+, a general DMX
// lighting console, run as it comes (a black box) under the same kind of X
// server as the program's xvfb case, playing the same running light: eight
// lamps, one step every 230 ms, on its Loopback output. Each run of the case
// is two runs of QLC+, each in a network namespace of its own and a HOME of
// its own (QLC+ opens UDP sockets as it starts; its settings start clean and
// the user's are never touched):
//   - the check: the same workspace with the output on Art-Net to 127.0.0.1,
//     whose frames show each step; the measured run counts only if the check
//     saw the chase play at its pace;
//   - the measured run, on the Loopback output, with the floors beside it.

#include "bench/artnetchase.h"
#include "bench/costwindow.h"

#include <QString>

struct QlcPlusResult
{
    CostFigures cost;               // the measured run's
    double firstWindowMs = -1;      // the measured run's start to its first window
    double watchRoundTripMs = -1;   // the window watch's own lateness, at most
    ChaseCheck chase;               // the check's
    double checkCpuPercent = -1;    // QLC+'s CPU in the check (Art-Net output)
    QString problem;                // empty when both runs were clean and the chase played
};

// qlcplus on the path, or empty.
QString qlcPlusProgram();

QlcPlusResult runQlcPlusCase(const QString &program, int seconds, int stepMs, int warmUpMs);
