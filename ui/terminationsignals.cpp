#include "ui/terminationsignals.h"

#include "ui/mainwindow.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalSockets[2] = {-1, -1};  // [0] written by the handler, [1] read by the event loop
constexpr int closingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(closingSignals)];

void onTerminationSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

CloseOnTerminationSignals::CloseOnTerminationSignals(MainWindow *window) : window(window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0) {
        qWarning("Lumora: no socket pair for SIGINT/SIGTERM/SIGHUP; they end the program without saving");
        return;
    }
    notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &CloseOnTerminationSignals::closeWindow);

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(closingSignals); ++i)
        sigaction(closingSignals[i], &action, &previousActions[i]);
}

CloseOnTerminationSignals::~CloseOnTerminationSignals()
{
    if (!notifier)
        return;
    for (std::size_t i = 0; i < std::size(closingSignals); ++i)
        sigaction(closingSignals[i], &previousActions[i], nullptr);
    delete notifier;
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void CloseOnTerminationSignals::closeWindow()
{
    char bytes[16];
    while (::read(signalSockets[1], bytes, sizeof bytes) > 0) {
    }
    // Before the boxes go: closing the effect editor would otherwise ask.
    window->keepUnsavedWorkForSignal();
    // Rejected, never accepted: a box that asks before acting (the driver
    // installer) must not act on a signal. A box shown with exec() returns to
    // its caller once this handler is done.
    for (;;) {
        QDialog *open = nullptr;
        for (QWidget *topLevel : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(topLevel);
            if (dialog && dialog->isVisible()) {
                open = dialog;
                break;
            }
        }
        if (!open)
            break;
        open->reject();
        if (open->isVisible())
            open->hide();  // a box that refuses to be rejected still goes
    }
    window->close();
}
