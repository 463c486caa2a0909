#pragma once

// The engine's port and clock without Qt: the thread stress test must not load
// Qt (its threads are not built with ThreadSanitizer), and the fuzz targets run
// millions of ticks, so nothing here records more than counts.

#include "engine/changelines.h"
#include "engine/frontpanel.h"
#include "engine/pacer.h"
#include "engine/portio.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

// A parallel port as a register model: the status register shows whatever the
// front panel holds in `status`; data and control read back what was last written.
class PanelPort final : public PortIo
{
public:
    unsigned char status = KeyCode::None;
    unsigned char data = 0;
    unsigned char control = 0;
    long dataWrites = 0;

    unsigned char read(unsigned long address) override
    {
        switch (address) {
        case PortRegister::Data: return data;
        case PortRegister::Status: return status;
        case PortRegister::Control: return control;
        default: return 255;
        }
    }

    void write(unsigned long address, unsigned char value) override
    {
        if (address == PortRegister::Data) {
            data = value;
            ++dataWrites;
        } else if (address == PortRegister::Control) {
            control = value;
        }
    }
};

// Ticks as fast as the engine can run them, or gives the processor away at
// each tick's end (yieldEachTick) when the other thread must get its turn on
// a busy machine. duringStrobe runs inside a stroboscope on-time, where the
// window may act while the engine waits.
class NonSleepingPacer final : public Pacer
{
public:
    long ticks = 0;
    long strobeSleeps = 0;
    bool yieldEachTick = false;
    std::function<void()> duringStrobe;

    void start() override {}
    int sleepTick() override
    {
        ++ticks;
        if (yieldEachTick)
            std::this_thread::yield();
        return 0;
    }
    void sleepStrobe(int) override
    {
        ++strobeSleeps;
        if (duringStrobe)
            duringStrobe();
    }
};

// Where the engine's random-change lines go: nobody reads them here.
class DiscardedChangeLines final : public ChangeLines
{
public:
    void post(int, int) noexcept override {}
};

inline ChangeLines *discardedChangeLog()
{
    static DiscardedChangeLines lines;
    return &lines;
}
