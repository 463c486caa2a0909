#include "bench/costwindow.h"

#include "bench/helperprocesses.h"
#include "tests/support/programrun.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

CpuMeter::CpuMeter(qint64 pid, qint64 tid) : pid(pid), tid(tid), startSeconds(now()) {}

double CpuMeter::percentOver(double wallSeconds) const
{
    const double end = now();
    return end < 0 || startSeconds < 0 ? -1 : (end - startSeconds) / wallSeconds * 100;
}

double CpuMeter::now() const
{
    return tid ? threadCpuSeconds(pid, tid) : processCpuSeconds(pid);
}

// The main thread's id is the process's.
CostWindow::CostWindow(qint64 programPid, qint64 floorPid, qint64 qtFloorPid, qint64 xServerPid)
    : programPid(programPid), program(programPid), guiThread(programPid, programPid), floor(floorPid),
      qtFloor(qtFloorPid), xServer(xServerPid)
{
}

QString CostWindow::finish(double wallSeconds, CostFigures *figures) const
{
    figures->cpuPercent = program.percentOver(wallSeconds);
    figures->floorPercent = floor.percentOver(wallSeconds);
    figures->qtFloorPercent = qtFloor.percentOver(wallSeconds);
    figures->guiPercent = guiThread.percentOver(wallSeconds);
    if (xServer.valid())
        figures->xServerPercent = xServer.percentOver(wallSeconds);
    const ProcessFigures after = readProcessFigures(programPid);
    figures->sharedLibraries = sharedLibraryCount(programPid);
    if (!after.valid || figures->cpuPercent < 0 || figures->floorPercent <= 0 || figures->qtFloorPercent <= 0)
        return QStringLiteral("the program or a floor ended during the run");
    figures->peakRssMb = after.peakRssKb / 1024.0;
    return QString();
}

int sharedLibraryCount(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    // The path is the sixth field and may hold spaces: everything from the first '/'.
    static const QRegularExpression sharedObject(QStringLiteral("\\.so(\\.[0-9]+)*$"));
    QSet<QString> files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash).trimmed());
        if (sharedObject.match(path).hasMatch())
            files.insert(path);
    }
    return int(files.size());
}
