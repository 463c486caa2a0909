#pragma once

#include <QObject>

class MainWindow;
class QSocketNotifier;

// Turns SIGINT, SIGTERM and SIGHUP (the terminal closed) into an ordinary
// close of the window, so the close handler (and its auto-save) runs and the
// event loop ends with 0, instead of the process dying with the settings
// unsaved. Nothing waits for an answer: the effect editor's unsaved work is
// kept in a file first (MainWindow::keepUnsavedWorkForSignal), and an open
// message box (About, the driver box, a question) is closed: it would
// otherwise keep the program alive until someone clicks it, and a box closed
// this way counts as cancelled. The signal handler only writes a byte
// into a socket pair; the close happens in the event loop. One instance at a
// time; the previous handlers come back when it is destroyed.
class CloseOnTerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit CloseOnTerminationSignals(MainWindow *window);
    ~CloseOnTerminationSignals() override;

private:
    void closeWindow();

    MainWindow *window;
    QSocketNotifier *notifier = nullptr;
};
