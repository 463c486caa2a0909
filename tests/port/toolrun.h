#pragma once

// lumora-port run to its end in a process of its own, for the tests that look
// at what it prints (LUMORA_PORT_TOOL is the built tool).

#include <QProcess>
#include <QString>
#include <QStringList>

struct ToolRun
{
    int exitCode = -1;  // -1 also when it crashed or did not finish
    QString out;
    QString err;

    QStringList outLines() const { return out.split('\n', Qt::SkipEmptyParts); }
};

// In environment when one is given, else in this process's own; a tool that
// has not finished after 10 s is killed, and err says so.
inline ToolRun runPortTool(const QStringList &arguments, const QProcessEnvironment &environment = {})
{
    QProcess tool;
    if (!environment.isEmpty())
        tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(LUMORA_PORT_TOOL), arguments);
    ToolRun run;
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished();
        run.err = "lumora-port did not finish: " + arguments.join(' ');
        return run;
    }
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}
