#pragma once

// The probe (the library in a program of its own) or lumora-port, run alike:
// for what both must do the same way.

#include "tests/port/proberun.h"
#include "tests/port/toolrun.h"

// program: "probe" or "lumora-port". The probe is killed after timeoutMs,
// lumora-port after its 10 s; either then has exit code -1.
inline ProbeRun runProbeOrTool(const QString &program, const QStringList &arguments,
                               const QProcessEnvironment &environment, int timeoutMs = 10000)
{
    if (program == QLatin1String("probe"))
        return runProbe(environment, arguments, timeoutMs);
    const ToolRun tool = runPortTool(arguments, environment);
    ProbeRun run;
    run.exitCode = tool.exitCode;
    run.out = tool.outLines();
    run.errors = tool.err.split('\n', Qt::SkipEmptyParts);
    return run;
}
