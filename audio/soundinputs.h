#pragma once

#include <QList>
#include <QString>

#include <memory>

class MonotonicClock;
class SoundInput;

// One input the operator can choose. Its key is what the settings store:
// "qt:<device id>" for an input that Qt Multimedia lists, "monitor:<source>"
// for what the computer plays; an empty key is the default input.
struct SoundInputChoice
{
    QString key;
    QString name;  // as the window shows it
};

// Every input there is now: Qt's inputs, then the monitors of the outputs.
// Looks at most monitorTimeoutMs for the monitors.
QList<SoundInputChoice> availableSoundInputs(int monitorTimeoutMs = 500);

// The input behind a key (an empty key: Qt's default input, or else the first
// monitor). Null, with what is missing in note (Russian, for the status bar)
// and reason (English, for standard error), when there is no such input now.
std::unique_ptr<SoundInput> makeSoundInput(const QString &key, MonotonicClock &clock, QString *name, QString *note,
                                           QString *reason);
