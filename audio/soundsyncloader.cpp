#include "audio/soundsyncloader.h"

#include "loader/portlibraryloader.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

QStringList &chosenDirs()
{
    static QStringList dirs;
    return dirs;
}

} // namespace

QStringList soundSyncModuleDirs()
{
    if (!chosenDirs().isEmpty())
        return chosenDirs();
    // Where the driver library is looked for: beside the program, then the
    // install's own library directory.
    return programLibraryDirs();
}

void setSoundSyncModuleDirs(const QStringList &dirs)
{
    chosenDirs() = dirs;
}

LoadedSoundSync loadSoundSync(SharedState &shared, const SoundSyncEvents &events)
{
    const QString fileName = QStringLiteral(LUMORA_SOUNDSYNC_MODULE_FILE);
    const QStringList dirs = soundSyncModuleDirs();
    LoadedSoundSync loaded;
    for (const QString &dir : dirs) {
        // By its full path: a bare name would send dlopen through the
        // system's library path.
        const QString path = QDir(dir).absoluteFilePath(fileName);
        if (!QFileInfo::exists(path))
            continue;
        QLibrary module(path);
        if (!module.load()) {
            loaded.problem = module.errorString();
            return loaded;
        }
        const auto make = reinterpret_cast<SoundSyncFactory>(module.resolve(soundSyncFactoryName));
        if (!make) {
            loaded.problem = QStringLiteral("%1 has no function %2").arg(path, QLatin1String(soundSyncFactoryName));
            return loaded;
        }
        loaded.soundSync.reset(make(soundSyncInterfaceVersion, &shared, &events));
        if (!loaded.soundSync)
            loaded.problem = QStringLiteral("%1 was built for another version of the program").arg(path);
        return loaded;
    }
    loaded.problem = QStringLiteral("no %1 in %2").arg(fileName, dirs.join(QLatin1String(" or ")));
    return loaded;
}
