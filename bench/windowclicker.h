#pragma once

// An operator at the window of the program: clicks its controls with xdotool
// on the program's X display, one action at a time. The places are those of
// the window as it opens (460 x 430, the Russian texts, no window manager).
// The stroboscope is left alone: its on-time moves the engine's grid of
// deadlines, which the wake-up figures assume to stay put. No keys are
// typed: on a busy machine one may land elsewhere than meant.

#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QString>

class WindowClicker
{
public:
    WindowClicker(const QString &display, qint64 pid, quint32 seed);

    // Finds the program's window; empty when found, else why not.
    QString findWindow();
    // One action picked at random: a lamp box, the reverse or random-effect
    // box, the delay's arrows or slider, the mouse wheel on the effect list,
    // the Stop/Start button (pressed twice), a menu opened and closed. Empty
    // when xdotool did it, else why not.
    QString clickOnce();

    int clicks() const { return done; }

private:
    // Empty when it did its work, else why not; its standard output in output.
    QString xdotool(const QStringList &arguments, QString *output = nullptr);

    QProcessEnvironment environment;
    qint64 pid;
    QString window;
    QRandomGenerator random;
    int done = 0;
};
