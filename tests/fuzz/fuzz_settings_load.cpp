// libFuzzer: arbitrary bytes as the settings file, through the real load of the
// stored integers and its range guards, then a few hundred engine ticks (with
// the window's refresh every other tick) on what was loaded.

#include "engine/sharedstate.h"
#include "settings/storedvariables.h"
#include "tests/fuzz/fuzzengine.h"
#include "tests/stress/windowmodel.h"

#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <climits>
#include <cstddef>
#include <cstdint>

namespace {

constexpr int ticksPerInput = 300;

// What the range guards promise for whatever the file held (rangeguards.h).
std::string brokenLoadedRanges(const SharedState &shared)
{
    const int maxDelay = shared.maxRandomDelay.load();
    return firstBroken({outOfRange("effectIndex", shared.effectIndex.load(), 0, shared.effectCount.load() - 1),
                        notDirection(shared.direction.load()),
                        outOfRange("delayTicks", shared.delayTicks.load(), 0, INT_MAX),
                        outOfRange("minRandomDelay", shared.minRandomDelay.load(), 0, maxDelay),
                        outOfRange("maxRandomDelay", maxDelay, 0, INT_MAX),
                        outOfRange("strobeDelayMs", shared.strobeDelayMs.load(), 0, INT_MAX),
                        outOfRange("randomEffectCounter", shared.randomEffectCounter.load(), 0, INT_MAX),
                        outOfRange("outMask", shared.outMask.load(), 0, 255),
                        notSwitch("running", shared.running.load()),
                        notSwitch("clockGenerator", shared.clockGenerator.load()),
                        notSwitch("randomDelay", shared.randomDelay.load()),
                        notSwitch("randomEffect", shared.randomEffect.load()),
                        notSwitch("stroboscope", shared.stroboscope.load()),
                        notSwitch("synchro", shared.synchro.load())});
}

// A file of its own for every input: QSettings keeps the files it has parsed
// in a cache by name and would not always notice a rewrite of the same file.
QString nextSettingsPath()
{
    static QTemporaryDir directory;  // removed with everything in it at exit
    static long inputs = 0;
    if (!directory.isValid())
        violated("no temporary directory for the settings files");
    return directory.filePath(QStringLiteral("Lumora-%1.conf").arg(++inputs));
}

void loadFromFile(const std::uint8_t *data, std::size_t size, SharedState &shared)
{
    const QString path = nextSettingsPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            violated("cannot write " + path.toStdString());
    }
    {
        // On Linux the native store is this INI file; the program opens it
        // by organization and application name, which comes to the same reader.
        const QSettings settings(path, QSettings::IniFormat);
        loadStoredVariables(settings, shared);
    }
    QFile::remove(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SharedState shared;
    loadFromFile(data, size, shared);
    require(brokenLoadedRanges(shared));

    PanelPort port;
    NonSleepingPacer pacer;
    EngineLoopState state;
    state.changeLog = discardedChangeLog();
    RefreshModel refresh(shared);
    for (int tick = 0; tick < ticksPerInput; ++tick) {
        tickAndCheck(shared, port, pacer, state);
        if (tick % 2 == 1)
            refresh.run(shared);
    }

    requireBoundedRandomDelay(shared);
    return 0;
}
