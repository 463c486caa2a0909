#include "engine/lptport.h"

#include "engine/sharedstate.h"
#include "engine/enginetick.h"
#include "engine/indicators.h"
#include "engine/monotonicpacer.h"
#include "engine/promptwakeups.h"

#include <QLoggingCategory>

namespace {

// The library's exports as they are found: of use when a library is in doubt,
// noise in every terminal otherwise. QT_LOGGING_RULES="lumora.port.debug=true"
// shows them.
Q_LOGGING_CATEGORY(portLibraryLog, "lumora.port", QtInfoMsg)

} // namespace

#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

// Said at the thread's start and never waited for: a standard error that
// nobody reads (a full pipe, a terminal paused with Ctrl+S) loses the line,
// not the lamps' first tick. write(2), not stdio: the window's thread may
// hold the stream's lock.
void sayWithoutWaiting(const char *line)
{
    pollfd stream{STDERR_FILENO, POLLOUT, 0};
    if (*line == '\0' || poll(&stream, 1, 0) != 1 || !(stream.revents & POLLOUT))
        return;
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, std::strlen(line));
}

}

LptPort::LptPort() : LptPort(programLibraryDirs())
{
}

LptPort::LptPort(const QStringList &libraryDirs) : QThread(nullptr)
{
    portLibrary = new QLibrary;
    loadErrors = loadPortLibrary(*portLibrary, libraryDirs);
    if (!portLibrary->isLoaded())
        return;

    inp64 = reinterpret_cast<PortReadFunction>(resolvePortExport(*portLibrary, "DlPortReadPortUchar"));
    out64 = reinterpret_cast<PortWriteFunction>(resolvePortExport(*portLibrary, "DlPortWritePortUchar"));
    if (inp64)
        qCDebug(portLibraryLog, "inp64 resolved");
    if (out64)
        qCDebug(portLibraryLog, "out64 resolved");
    prepareOutputs = reinterpret_cast<PrepareOutputsFunction>(resolvePortExport(*portLibrary, "DlPortPrepareOutputs"));
    switchOutputs = reinterpret_cast<OutputsFunction>(resolvePortExport(*portLibrary, "DlPortSwitchOutputs"));
    closeRetiredOutputs = reinterpret_cast<OutputsFunction>(resolvePortExport(*portLibrary, "DlPortCloseRetiredOutputs"));
}

LptPort::~LptPort()
{
    stop();
    // QLibrary's destructor leaves the library loaded.
    delete portLibrary;
}

PortLibraryStatus LptPort::libraryStatus() const
{
    return portLibraryStatus(*portLibrary, inp64 != nullptr, out64 != nullptr);
}

QString LptPort::libraryError() const
{
    return loadErrors;
}

PortLibraryInfo LptPort::libraryInfo() const
{
    return PortLibraryInfo(*portLibrary);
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
    // While the engine runs, the port is its own: the indicator lines are a
    // read-modify-write of the control register, and a second thread doing
    // the same could undo the engine's change (or the engine this one).
    if (isRunning() && QThread::currentThread() != this) {
        qWarning("LptPort::outDisp is the engine thread's: ignored from another thread while the engine runs");
        return;
    }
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

    sayWithoutWaiting(promptWakeUpsNote(preferPromptWakeUps()));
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
