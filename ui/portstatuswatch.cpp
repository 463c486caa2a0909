#include "ui/portstatuswatch.h"

#include "loader/portlibraryinfo.h"

PortStatusWatch::PortStatusWatch(AskState ask, ShowState show, QObject *parent)
    : QObject(parent), ask(std::move(ask)), show(std::move(show))
{
    timer.setInterval(intervalMs);
    connect(&timer, &QTimer::timeout, this, &PortStatusWatch::check);
}

void PortStatusWatch::check()
{
    const std::optional<PortLibraryState> state = ask();
    if (!state) {
        timer.stop();  // a library that cannot say
        return;
    }
    show(*state);
    if (state->problem)
        timer.stop();
    else if (!timer.isActive())
        timer.start();
}
