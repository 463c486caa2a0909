// Runs the real port worker for a while and reports what the engine did: the
// program that the VM test starts beside the driver library, inside the QEMU VM.
//
//   engine-vm-run MILLISECONDS DELAY_TICKS
//
// Prints "library ready" (or why not), then "effect=<n> direction=<n>" at the
// end; exit status 0 when the engine ran.
#include "engine/sharedstate.h"
#include "engine/lptport.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: engine-vm-run MILLISECONDS DELAY_TICKS\n");
        return 2;
    }
    sharedState.delayTicks.store(QByteArray(argv[2]).toInt());

    LptPort worker;
    if (worker.libraryStatus() != PortLibraryStatus::Ready) {
        std::printf("library not ready: %s\n", qPrintable(worker.libraryError()));
        return 1;
    }
    std::printf("library ready\n");
    std::fflush(stdout);

    worker.clickStart();
    QThread::msleep(QByteArray(argv[1]).toULong());
    worker.stop();

    std::printf("effect=%d direction=%d\n", sharedState.effectIndex.load(), sharedState.direction.load());
    return worker.isFinished() ? 0 : 1;
}
