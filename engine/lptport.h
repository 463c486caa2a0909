#pragma once

#include "engine/portio.h"
#include "loader/portlibraryinfo.h"
#include "loader/portlibraryloader.h"

#include <QLibrary>
#include <QStringList>
#include <QThread>

#include <atomic>

// The port worker: has the driver library loaded (loader/), owns the parallel
// port and runs the effect engine on its own thread (run()).
class LptPort : public QThread
{
    Q_OBJECT

public:
    // Loads the library "DLPortIO": first from the program's own directory, then
    // from the library directory of the install the program belongs to, then
    // from the system's library path.
    LptPort();
    // The same, but looks in these directories before the system's library path
    // (the tests' stub libraries).
    explicit LptPort(const QStringList &libraryDirs);
    // Stops the engine thread and deletes the loader without unloading the
    // library: the lamps keep their last pattern.
    ~LptPort() override;

    PortLibraryStatus libraryStatus() const;
    // The loader's own words when the library could not be loaded (one line per
    // place tried), empty when it was loaded.
    QString libraryError() const;
    // What the loaded library says about itself, through its further exports
    // (none when no library was loaded).
    PortLibraryInfo libraryInfo() const;

    // Ends the engine thread, if it runs, and waits for it. Writes nothing to the
    // port: the lamps keep their last pattern.
    void stop();

    // Changing the library's outputs while the show plays, where the library
    // can (DlPortPrepareOutputs, DlPortSwitchOutputs, DlPortCloseRetiredOutputs).
    bool changesOutputs() const;
    // Opens the outputs of setting on the calling thread (the window's: the
    // library takes milliseconds for it); the engine thread puts them in use
    // at the start of its next tick, without waiting. Empty when they are on
    // their way, else the library's words why not (then nothing changes).
    QString changeOutputs(const QString &setting);
    // The calling thread again, after changeOutputs: true once the new
    // outputs play, and then the old ones are closed.
    bool finishOutputChange();

public slots:
    // Starts the engine thread when the library and both functions are present,
    // or asks a running engine to stop after its current tick.
    void clickStart();
    // Sets indicator line NSvet (1 to 4) to the pin level On, or all four (0).
    // On the engine thread, or while no engine runs; from any other thread
    // while the engine runs it writes nothing and says so.
    void outDisp(unsigned char NSvet, unsigned char On);

protected:
    void run() override;

private:
    void switchWaitingOutputs();

    using PrepareOutputsFunction = int (*)(const char *setting, char *message, size_t size);
    using OutputsFunction = int (*)();

    std::atomic<bool> active{false};
    QLibrary *portLibrary = nullptr;  // loaded for the whole life of the process
    PortReadFunction inp64 = nullptr;
    PortWriteFunction out64 = nullptr;
    PrepareOutputsFunction prepareOutputs = nullptr;
    OutputsFunction switchOutputs = nullptr;
    OutputsFunction closeRetiredOutputs = nullptr;
    // Prepared outputs wait for the engine's next tick.
    std::atomic<bool> outputsWaiting{false};
    QString loadErrors;
};
