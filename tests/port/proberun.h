#pragma once

// dlportio-probe in a fresh process: the driver library makes its choice anew
// in each, as in each start of the program.

#include "tests/support/filepermissions.h"

#include <QList>
#include <QMap>
#include <QProcess>
#include <QStringList>

struct ProbeRun
{
    int exitCode = -1;  // -1: crashed or did not finish
    QStringList out;
    QStringList errors;

    // The lines the probe printed behind "state:", as key -> value.
    QString state(const QString &key) const
    {
        const QString prefix = "state:" + key + '=';
        for (const QString &line : out) {
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        }
        return QStringLiteral("<none>");
    }

    // The lines the probe printed behind "list:", one key -> value block per
    // output.
    QList<QMap<QString, QString>> listed() const
    {
        QList<QMap<QString, QString>> blocks{{}};
        for (const QString &line : out) {
            if (!line.startsWith(QLatin1String("list:")))
                continue;
            const QString field = line.mid(5);
            if (field.isEmpty()) {
                blocks.append(QMap<QString, QString>());
                continue;
            }
            const int equals = field.indexOf(QLatin1Char('='));
            blocks.last().insert(field.left(equals), field.mid(equals + 1));
        }
        return blocks;
    }

    // The listed output with this setting; an empty block when none.
    QMap<QString, QString> listedOutput(const QString &setting) const
    {
        for (const QMap<QString, QString> &block : listed()) {
            if (block.value(QStringLiteral("setting")) == setting)
                return block;
        }
        return {};
    }
};

// The probe's accesses on the library DLPORTIO_LIBRARY, with environment; the
// probe obeys file permissions even when the tests run as root.
inline ProbeRun runProbe(const QProcessEnvironment &environment, const QStringList &accesses, int timeoutMs = 10000)
{
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setChildProcessModifier(obeyFilePermissionsAfterExec);
    probe.start(DLPORTIO_PROBE, QStringList{DLPORTIO_LIBRARY} + accesses);
    ProbeRun run;
    if (!probe.waitForFinished(timeoutMs)) {
        probe.kill();
        probe.waitForFinished();
    }
    if (probe.exitStatus() == QProcess::NormalExit)
        run.exitCode = probe.exitCode();
    run.out = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(probe.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return run;
}
