#include "settings/settingsfile.h"

#include "settings/settingskeys.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QThread>

namespace {

// How long a live QLockFile can take from creating its file to writing its
// owner into it, with a wide margin for a loaded machine.
constexpr qint64 ownerWrittenWithinMs = 2000;

bool namesAnOwner(const QLockFile &lock)
{
    return lock.getLockInfo(nullptr, nullptr, nullptr);
}

} // namespace

QString settingsFilePath()
{
    return QSettings(QLatin1String(SettingsKey::Organization), QLatin1String(SettingsKey::Application)).fileName();
}

void removeAbandonedLock(const QString &lockPath)
{
    if (!QFileInfo::exists(lockPath))
        return;

    QLockFile lock(lockPath);
    // Judge by the owner only, never by age: a save that takes long (a slow
    // disk) keeps its lock.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        // The owner had died: QLockFile has removed its lock and taken it.
        lock.unlock();
        return;
    }
    if (lock.error() != QLockFile::LockFailedError || namesAnOwner(lock))
        return;

    const qint64 age = QFileInfo(lockPath).lastModified().msecsTo(QDateTime::currentDateTime());
    if (age >= 0 && age < ownerWrittenWithinMs)
        QThread::msleep(static_cast<unsigned long>(ownerWrittenWithinMs - age));
    if (QFileInfo::exists(lockPath) && !namesAnOwner(lock))
        lock.removeStaleLockFile();
}

QString settingsWriteProblem(const QString &settingsFile)
{
    const QFileInfo file(settingsFile);
    // The first part of the directory's path that exists must be a directory.
    QString existing = file.absolutePath();
    while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
        existing = QFileInfo(existing).absolutePath();
    if (!QFileInfo(existing).isDir())
        return QStringLiteral("%1 is not a directory").arg(existing);
    if (!QDir().mkpath(file.absolutePath()))
        return QStringLiteral("cannot create the directory %1").arg(file.absolutePath());
    if (file.isDir())
        return QStringLiteral("it is a directory");

    QSaveFile probe(settingsFile);
    probe.setDirectWriteFallback(false);
    if (!probe.open(QIODevice::WriteOnly))
        return probe.errorString();
    probe.cancelWriting();
    QLockFile lock(settingsFile + QStringLiteral(".lock"));
    if (!lock.tryLock(0) && lock.error() != QLockFile::LockFailedError)
        return QStringLiteral("cannot create its lock file %1.lock").arg(settingsFile);
    return QStringLiteral("the settings store reports an access error");
}
