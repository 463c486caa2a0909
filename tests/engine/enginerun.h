#pragma once

// One engine run on the fakes: the tick function driven tick by tick over a
// shared state of its own, with the random-change lines caught as text.

#include "engine/sharedstate.h"
#include "engine/enginetick.h"
#include "enginefakes.h"

#include <QByteArray>
#include <QtTest>

class EngineRun
{
public:
    SharedState shared;
    FakePort port;
    FakePacer pacer{port};
    EngineLoopState state;

    EngineRun() { state.changeLog = &changeLines; }
    EngineRun(const EngineRun &) = delete;
    EngineRun &operator=(const EngineRun &) = delete;

    void tick() { engineTick(shared, port, pacer, state); }

    // Runs `count` ticks and returns the 1-based numbers of those that wrote a
    // step (or any value) to the data register.
    QList<int> ticksWritingData(int count)
    {
        QList<int> ticks;
        for (int i = 1; i <= count; ++i) {
            const qsizetype before = port.writesTo(PortRegister::Data).size();
            tick();
            if (port.writesTo(PortRegister::Data).size() != before)
                ticks.append(i);
        }
        return ticks;
    }

    QList<int> dataWrites() const { return port.writesTo(PortRegister::Data); }

    // Everything the run printed at random changes.
    QByteArray printed() const { return changeLines.text; }

private:
    RecordedChangeLines changeLines;
};
