// Lumora's entry: builds the window, then the port worker, runs the event loop
// and ends the worker thread before anything is torn down.
#include "app/commandline.h"
#include "app/displaycheck.h"
#include "app/eventdispatcher.h"
#include "app/fontwarmup.h"
#include "app/windowimages.h"
#include "app/programrestart.h"
#include "app/singleinstance.h"
#include "audio/soundsync.h"
#include "engine/lptport.h"
#include "engine/sharedstate.h"
#include "loader/portlibraryinfo.h"
#include "settings/settingsfile.h"
#include "ui/mainwindow.h"
#include "ui/minimizedstart.h"
#include "ui/portproblemtext.h"
#include "ui/remotecontrols.h"
#include "ui/soundsynccontrols.h"
#include "ui/terminationsignals.h"

#include <QApplication>

#include <cstdio>

namespace {

// Exit status when the settings could not be saved at the close.
constexpr int settingsNotSavedStatus = 1;
// Exit status when another program holds these settings but does not answer.
constexpr int otherProgramSilentStatus = 1;
constexpr int askRunningTimeoutMs = 5000;
// How long a restarted program waits for the one that started it to end; it
// ends right after its window has closed.
constexpr int restartWaitTimeoutMs = 10000;

// The arguments as given, before QApplication takes out the ones it handles
// (-platform, -style, ...): a restart must get them all again.
QStringList argumentsAsGiven(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    if (asksForHelpOrVersion(argc, argv)) {
        const QCoreApplication answer(argc, argv);
        parseCommandLine(argc, argv);  // prints, then ends the process
    }
    const FontWarmUp fonts;
    // A restart for a new port: the program that started this one holds the
    // port and the settings' lock until it has ended.
    if (!waitForProgramBeforeRestart(restartWaitTimeoutMs))
        std::fprintf(stderr, "Lumora: the program that restarted this one has not ended; starting anyway\n");
    const QStringList startArguments = argumentsAsGiven(argc, argv);
    // Without a display the show plays offscreen: the engine, the front-panel
    // keys and the settings work without a window on a screen.
    DisplayCheck display(argc, argv);
    if (!display.problem().empty()) {
        // Through the environment rather than the arguments: a restart of the
        // program (a new port) starts in the same way.
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
        std::fprintf(stderr, "Lumora: %s: the show plays without a window on a screen; lumora-port watch shows its "
                             "lamps in a terminal\n", display.problem().c_str());
    }
    preferQtEventDispatcher();
    preferWindowImagesThroughTheConnection();
    QApplication app(argc, argv);
    display.release();
    // QApplication has taken its own options out of argc and argv.
    const CommandLine options = parseCommandLine(argc, argv);

    // Before the window loads the settings: a second copy with the same
    // settings would overwrite the first one's changes.
    const QString settingsFile = settingsFilePath();
    SingleInstance instance(settingsFile, runtimeDirectory());
    switch (instance.claim()) {
    case SingleInstance::Claim::AlreadyRunning: {
        const QString problem = instance.askRunningToShow(askRunningTimeoutMs);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "Lumora: another Lumora runs with the settings %s but does not answer: %s\n",
                         qPrintable(settingsFile), qPrintable(problem));
            return otherProgramSilentStatus;
        }
        std::printf("Lumora is already running with the settings %s; its window was brought to the front.\n",
                    qPrintable(settingsFile));
        return 0;
    }
    case SingleInstance::Claim::Unavailable:
        std::fprintf(stderr, "Lumora: %s; a second copy with these settings would not be noticed\n",
                     qPrintable(instance.problem()));
        break;
    case SingleInstance::Claim::First:
        if (!instance.problem().isEmpty())
            std::fprintf(stderr, "Lumora: %s; a second copy could not bring this window to the front\n",
                         qPrintable(instance.problem()));
        break;
    }

    // The window loads the stored settings into the shared state, so they are
    // in place before the engine reads it for the first time.
    MainWindow window;
    QObject::connect(&instance, &SingleInstance::showRequested, &window, &MainWindow::bringToFront);
    // SIGINT, SIGTERM and SIGHUP close the window the ordinary way, so auto-save runs.
    CloseOnTerminationSignals closeOnSignal(&window);
    if (options.startMinimized)
        showMinimizedToMiniDisplay(window);
    else
        window.show();

    LptPort port;
    window.showPortStatus(port.libraryStatus(), port.libraryError());
    // Asked before the engine starts, so that the library chooses its port
    // here, where a note can say what came of it.
    const PortLibraryInfo portInfo = port.libraryInfo();
    window.followPortLibrary([portInfo] { return portInfo.state(); });
    // The library has said on standard error what is wrong and the fix by
    // hand; the menu entry that makes the fix is ours to name, in our language.
    if (const std::optional<PortLibraryState> portState = portInfo.state()) {
        if (const QString note = installerNote(*portState); !note.isEmpty())
            std::fprintf(stderr, "Lumora: %s\n", qUtf8Printable(note));
    }
    window.offerPortChoice(portInfo, [startArguments] {
        return startProgramAgain(QCoreApplication::applicationFilePath(), startArguments);
    });
    if (port.changesOutputs()) {
        window.offerOutputChange([&port](const QString &setting) { return port.changeOutputs(setting); },
                                 [&port] { return port.finishOutputChange(); });
    }
    port.clickStart();

    // Sound sync stores pulses as the sync key does; it starts, loading its
    // module, only when the stored choice, --audio-file or --link asks for it.
    window.soundSyncControls().begin(options.audioFile, options.link);

    // Remote control: its module is loaded only when the stored choice is on
    // or --remote asks for it (else when its dialog first opens).
    SoundSyncControls &soundSyncControls = window.soundSyncControls();
    RemoteControls remoteControls(&window, {[&soundSyncControls] {
                                                const SoundSync *soundSync = soundSyncControls.soundSync();
                                                return soundSync && soundSync->isOn();
                                            },
                                            [&soundSyncControls](bool on) { soundSyncControls.setOn(on); },
                                            [&soundSyncControls]() -> std::int64_t {
                                                const SoundSync *soundSync = soundSyncControls.soundSync();
                                                const SoundSyncMeter *meter = soundSync ? soundSync->meter() : nullptr;
                                                return meter ? meter->pulses.load() : 0;
                                            }});
    remoteControls.begin(options.remote, options.remoteAddress, options.remotePort);

    const int result = app.exec();

    // The worker must outlive its thread. Stopping writes nothing to the port:
    // the lamps keep their last pattern.
    port.stop();
    return window.settingsLostAtClose() ? settingsNotSavedStatus : result;
}
