#include "settings/autosavewatch.h"

#include <QTimer>

AutoSaveWatch::AutoSaveWatch(Hooks hooks, QObject *parent, Looks looks)
    : QObject(parent), hooks(std::move(hooks))
{
    last = this->hooks.fingerprint();
    clock.start();
    if (looks == Looks::ByOwner)
        return;
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &AutoSaveWatch::lookNow);
    timer->start(lookInterval);
}

void AutoSaveWatch::look(qint64 nowMs)
{
    Fingerprint now = hooks.fingerprint();
    if (now != last) {
        last = std::move(now);
        if (!saveAtMs)
            saveAtMs = nowMs + delay.count();
    }
    if (saveAtMs && nowMs >= *saveAtMs) {
        saveAtMs.reset();
        // With the auto-save flag in the fingerprint, turning it on is itself
        // a change: what was changed while it was off is saved a moment later.
        if (hooks.enabled())
            hooks.save();
    }
}
