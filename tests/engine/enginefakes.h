#pragma once

// Stand-ins for the engine's hardware and clock: a port that records every
// access and a pacer that records every sleep in the same log, so a test sees
// the order of port accesses and sleeps within a tick.

#include "engine/changelines.h"
#include "engine/frontpanel.h"
#include "engine/pacer.h"
#include "engine/portio.h"
#include "engine/randomsource.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

struct PortEvent
{
    enum Kind { Read, Write, SleepTick, SleepStrobe };
    Kind kind;
    unsigned long address;  // for Read and Write
    int value;              // byte read or written; milliseconds for SleepStrobe

    bool operator==(const PortEvent &other) const
    {
        return kind == other.kind && address == other.address && value == other.value;
    }
};

inline char *toString(const PortEvent &event)
{
    static const char *const kinds[] = {"read", "write", "sleep tick", "sleep strobe"};
    return qstrdup(QStringLiteral("%1 %2 %3")
                       .arg(QLatin1String(kinds[event.kind]))
                       .arg(event.address)
                       .arg(event.value)
                       .toLatin1()
                       .constData());
}

inline PortEvent readOf(unsigned long address, int value) { return {PortEvent::Read, address, value}; }
inline PortEvent writeOf(unsigned long address, int value) { return {PortEvent::Write, address, value}; }
inline PortEvent tickSleep() { return {PortEvent::SleepTick, 0, 0}; }
inline PortEvent strobeSleep(int ms) { return {PortEvent::SleepStrobe, 0, ms}; }

// A parallel port as a register model: the status register reads whatever the
// test holds in `status`, data and control read back what was last written.
class FakePort final : public PortIo
{
public:
    unsigned char status = KeyCode::None;
    unsigned char data = 0;
    unsigned char control = 0;
    QList<PortEvent> events;

    unsigned char read(unsigned long address) override
    {
        const unsigned char value = registerAt(address);
        events.append(readOf(address, value));
        return value;
    }

    void write(unsigned long address, unsigned char value) override
    {
        events.append(writeOf(address, value));
        if (address == PortRegister::Data)
            data = value;
        else if (address == PortRegister::Control)
            control = value;
    }

    // Every value written to one register, in order.
    QList<int> writesTo(unsigned long address) const
    {
        QList<int> values;
        for (const PortEvent &event : events) {
            if (event.kind == PortEvent::Write && event.address == address)
                values.append(event.value);
        }
        return values;
    }

private:
    unsigned char registerAt(unsigned long address) const
    {
        switch (address) {
        case PortRegister::Data: return data;
        case PortRegister::Status: return status;
        case PortRegister::Control: return control;
        default: return 255;
        }
    }
};

// Records sleeps into the port's log; duringStrobe runs inside a stroboscope
// on-time, where the window may store values while the engine sleeps. Every
// sleep wakes on time (late wake-ups: tst_enginegrid, on a fake clock).
class FakePacer final : public Pacer
{
public:
    explicit FakePacer(FakePort &port) : port(port) {}

    int starts = 0;
    std::function<void()> duringStrobe;

    void start() override { ++starts; }
    int sleepTick() override
    {
        port.events.append(tickSleep());
        return 0;
    }
    void sleepStrobe(int milliseconds) override
    {
        port.events.append(strobeSleep(milliseconds));
        if (duringStrobe)
            duringStrobe();
    }

private:
    FakePort &port;
};

// Hands out the draws a test lists, so a generator or a random change can be
// driven to each case; afterDraw runs after each draw (the window acting while
// the engine draws). Draws beyond the list are 0 and counted.
class ScriptedRandom final : public RandomSource
{
public:
    explicit ScriptedRandom(QList<int> draws = {}) : draws(std::move(draws)) {}

    std::function<void(int drawNumber)> afterDraw;
    int drawsTaken = 0;
    int drawsBeyondScript = 0;

    int next() override
    {
        int value = 0;
        if (draws.isEmpty())
            ++drawsBeyondScript;
        else
            value = draws.takeFirst();
        ++drawsTaken;
        if (afterDraw)
            afterDraw(drawsTaken);
        return value;
    }
    int drawsLeft() const { return int(draws.size()); }

private:
    QList<int> draws;
};

// The random-change lines as the standard output would show them, kept as
// text (the test may allocate; the engine's own writer does not).
class RecordedChangeLines final : public ChangeLines
{
public:
    QByteArray text;

    void post(int counter, int effect) noexcept override
    {
        char line[64];
        text.append(line, qsizetype(formatChangeLine(line, sizeof line, counter, effect)));
    }
};
