// portnote-window: the control window as the program builds it, offscreen,
// on the driver library in LIBRARY_DIR, with the port worker running; prints
// the port note of its status bar at the start and at every change.
//
//   portnote-window LIBRARY_DIR MILLISECONDS
//
// Output: "note:<text>" lines ("note:" alone for no note); exit status 0.

#include "engine/lptport.h"
#include "loader/portlibraryinfo.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: portnote-window LIBRARY_DIR MILLISECONDS\n");
        return 2;
    }
    MainWindow window;
    window.show();

    // As the program's main() does it.
    LptPort port(QStringList{QString::fromLocal8Bit(argv[1])});
    window.showPortStatus(port.libraryStatus(), port.libraryError());
    const PortLibraryInfo portInfo = port.libraryInfo();
    window.followPortLibrary([portInfo] { return portInfo.state(); });
    port.clickStart();

    QString shown = QStringLiteral("<nothing yet>");
    const auto printNote = [&] {
        const auto *label = window.findChild<QLabel *>(QStringLiteral("portStatusLabel"));
        const QString note = label ? label->text() : QString();
        if (note == shown)
            return;
        shown = note;
        std::printf("note:%s\n", note.toUtf8().constData());
        std::fflush(stdout);
    };
    printNote();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, printNote);
    poll.start(20);
    QTimer::singleShot(QByteArray(argv[2]).toInt(), &app, &QApplication::quit);
    const int result = app.exec();
    port.stop();
    return result;
}
