#include "engine/lptport.h"

#include "engine/sharedstate.h"
#include "engine/enginetick.h"
#include "engine/indicators.h"
#include "engine/monotonicpacer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

const QString libraryName = QStringLiteral("DLPortIO");

// dlopen does not look beside the program for a bare name, so the program's
// own directory is tried explicitly first.
QString executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

// Beside the program (the build tree), then the private library directory of
// the install that the program belongs to, whatever its prefix.
QStringList programLibraryDirs()
{
    const QString programDir = executableDir();
    return {programDir, QDir::cleanPath(programDir + QLatin1Char('/') + QStringLiteral(LUMORA_LIBRARYDIR_FROM_PROGRAM))};
}

}

LptPort::LptPort() : LptPort(programLibraryDirs())
{
}

LptPort::LptPort(const QStringList &libraryDirs) : QThread(nullptr)
{
    portLibrary = new QLibrary(libraryName);
    loadLibrary(libraryDirs);
    if (!portLibrary->isLoaded())
        return;

    inp64 = reinterpret_cast<PortReadFunction>(portLibrary->resolve("DlPortReadPortUchar"));
    out64 = reinterpret_cast<PortWriteFunction>(portLibrary->resolve("DlPortWritePortUchar"));
    if (inp64)
        qDebug("inp64 resolved");
    if (out64)
        qDebug("out64 resolved");
    prepareOutputs = reinterpret_cast<PrepareOutputsFunction>(portLibrary->resolve("DlPortPrepareOutputs"));
    switchOutputs = reinterpret_cast<OutputsFunction>(portLibrary->resolve("DlPortSwitchOutputs"));
    closeRetiredOutputs = reinterpret_cast<OutputsFunction>(portLibrary->resolve("DlPortCloseRetiredOutputs"));
}

LptPort::~LptPort()
{
    stop();
    // QLibrary's destructor leaves the library loaded.
    delete portLibrary;
}

void LptPort::loadLibrary(const QStringList &libraryDirs)
{
    QStringList candidates;
    for (const QString &dir : libraryDirs) {
        if (!dir.isEmpty())
            candidates << QDir(dir).filePath(libraryName);
    }
    candidates << libraryName;  // the system's library path

    QStringList errors;
    for (const QString &candidate : candidates) {
        portLibrary->setFileName(candidate);
        if (portLibrary->load())
            return;
        errors << portLibrary->errorString();
    }
    loadErrors = errors.join(QLatin1Char('\n'));
}

PortLibraryStatus LptPort::libraryStatus() const
{
    if (!portLibrary->isLoaded())
        return PortLibraryStatus::LibraryMissing;
    if (!inp64 && !out64)
        return PortLibraryStatus::BothFunctionsMissing;
    if (!inp64)
        return PortLibraryStatus::ReadFunctionMissing;
    if (!out64)
        return PortLibraryStatus::WriteFunctionMissing;
    return PortLibraryStatus::Ready;
}

QString LptPort::libraryError() const
{
    return loadErrors;
}

QFunctionPointer LptPort::resolveOptional(const char *symbol) const
{
    return portLibrary->isLoaded() ? portLibrary->resolve(symbol) : nullptr;
}

void LptPort::stop()
{
    active = false;
    wait();
}

bool LptPort::changesOutputs() const
{
    return prepareOutputs && switchOutputs && closeRetiredOutputs;
}

QString LptPort::changeOutputs(const QString &setting)
{
    if (!changesOutputs())
        return QStringLiteral("the port driver library cannot change its outputs while it plays");
    char message[1024] = {};
    if (prepareOutputs(setting.toUtf8().constData(), message, sizeof message) != 0)
        return QString::fromUtf8(message);
    outputsWaiting.store(true, std::memory_order_release);
    // With no engine thread, nothing reaches the port meanwhile: switch here.
    if (!isRunning())
        switchWaitingOutputs();
    return {};
}

bool LptPort::finishOutputChange()
{
    if (!changesOutputs() || outputsWaiting.load(std::memory_order_acquire))
        return false;
    closeRetiredOutputs();
    return true;
}

// Between two ticks: a pointer swap in the library, no wait.
void LptPort::switchWaitingOutputs()
{
    if (outputsWaiting.load(std::memory_order_acquire) && switchOutputs() == 1)
        outputsWaiting.store(false, std::memory_order_release);
}

void LptPort::clickStart()
{
    if (active) {
        active = false;
        return;
    }
    if (libraryStatus() != PortLibraryStatus::Ready)
        return;
    active = true;
    start();
}

void LptPort::outDisp(unsigned char NSvet, unsigned char On)
{
    if (!inp64 || !out64)
        return;
    DriverPort port(inp64, out64);
    ::outDisp(port, NSvet, On);
}

void LptPort::run()
{
    // A fresh loop state: random source seeded anew, generators and keys at 0.
    EngineLoopState state;
    state.effectSource = &publishedEffects;
    DriverPort port(inp64, out64);
    ::outDisp(port, Indicator::All, 0);
    if (!active)
        return;

    preferPromptWakeUps();  // where the system does not grant it, the ticks come as before
    SystemMonotonicClock clock;
    MonotonicPacer pacer(clock);
    pacer.start();
    do {
        switchWaitingOutputs();
        engineTick(sharedState, port, pacer, state);
    } while (active);
    // Outputs prepared during the last tick still get their switch.
    switchWaitingOutputs();
    publishedEffects.letGo();
}
