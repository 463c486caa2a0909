// Lumora's entry: builds the window, then the port worker, runs the event loop
// and ends the worker thread before anything is torn down.
#include "app/commandline.h"
#include "app/eventdispatcher.h"
#include "engine/lptport.h"
#include "ui/mainwindow.h"
#include "ui/terminationsignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (asksForHelpOrVersion(argc, argv)) {
        const QCoreApplication answer(argc, argv);
        parseCommandLine(answer);  // prints, then ends the process
    }
    preferQtEventDispatcher();
    QApplication app(argc, argv);
    parseCommandLine(app);

    // The window loads the stored settings into the shared state, so they are
    // in place before the engine reads it for the first time.
    MainWindow window;
    // SIGINT and SIGTERM close the window the ordinary way, so auto-save runs.
    CloseOnTerminationSignals closeOnSignal(&window);
    window.show();

    LptPort port;
    window.showPortStatus(port.libraryStatus(), port.libraryError());
    port.clickStart();

    const int result = app.exec();

    // The worker must outlive its thread. Stopping writes nothing to the port:
    // the lamps keep their last pattern.
    port.stop();
    return result;
}
