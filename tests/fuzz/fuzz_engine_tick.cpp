// libFuzzer: arbitrary status-byte sequences and shared-state values fed to the
// tick function, with the window's stores, sync pulses, Start/Stop and refresh
// in between (also inside stroboscope on-times, where the engine waits).
//
// The input is a list of operations; each starts with one byte whose low three
// bits say what it is:
//   0..2  one tick; the next byte is the status byte (127 when missing)
//   3     a held key: status byte, then n: the same byte for 2n + 1 ticks
//   4     a store: a byte v picks the variable (v % 15 of `storable`); bit 7
//         of v set: a 4-byte little-endian value, clear: a signed byte
//   5     the window's refresh
//   6     the clock-tick button (syncPulse = 1)
//   7     Start/Stop
// Missing bytes at the end read as 0.

#include "engine/sharedstate.h"
#include "tests/fuzz/fuzzengine.h"
#include "tests/stress/operatormodel.h"
#include "tests/stress/windowmodel.h"

#include <cstddef>
#include <cstdint>

namespace {

// Enough for every hold counter to pass its limit a few times, few enough
// to keep an input well under a second.
constexpr long maxTicksPerInput = 4000;

// What the window and an edited settings file can put into the shared state.
// Not here: the flash countdowns (the window only counts them down), the step
// counter (the window only clears it), outputByte (only the engine writes it)
// and effectCount (constant).
constexpr SharedInt SharedState::*storable[] = {
    &SharedState::delayTicks,     &SharedState::maxRandomDelay, &SharedState::direction,
    &SharedState::outMask,        &SharedState::strobeDelayMs,  &SharedState::running,
    &SharedState::clockGenerator, &SharedState::effectIndex,    &SharedState::randomDelay,
    &SharedState::minRandomDelay, &SharedState::randomEffect,   &SharedState::randomEffectCounter,
    &SharedState::stroboscope,    &SharedState::synchro,        &SharedState::syncPulse,
};
constexpr unsigned storableCount = sizeof storable / sizeof storable[0];

enum Operation : std::uint8_t { HeldKey = 3, Store = 4, Refresh = 5, SyncPulse = 6, StartStop = 7 };

class InputReader
{
public:
    InputReader(const std::uint8_t *data, std::size_t size) : data(data), size(size) {}

    bool atEnd() const { return position >= size; }
    std::uint8_t peek() const { return atEnd() ? 0 : data[position]; }
    std::uint8_t byte() { return atEnd() ? 0 : data[position++]; }
    std::int32_t word()
    {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= std::uint32_t{byte()} << shift;
        return static_cast<std::int32_t>(value);
    }

private:
    const std::uint8_t *data;
    std::size_t size;
    std::size_t position = 0;
};

class EngineSession
{
public:
    explicit EngineSession(InputReader &input) : input(input), refresh(shared)
    {
        state.changeLog = discardedChangeLog();
        // The window may act while the engine waits out an on-time.
        pacer.duringStrobe = [this] {
            if (isWindowOperation(this->input.peek()))
                windowOperation(this->input.byte());
        };
    }

    void run()
    {
        while (!input.atEnd() && ticks < maxTicksPerInput) {
            const std::uint8_t operation = input.byte() & 7;
            if (operation < HeldKey) {
                tick(input.byte());
            } else if (operation == HeldKey) {
                const unsigned char status = input.byte();
                const int count = 2 * input.byte() + 1;
                for (int i = 0; i < count && ticks < maxTicksPerInput; ++i)
                    tick(status);
            } else {
                windowOperation(operation);
            }
        }
        requireBoundedRandomDelay(shared);
    }

private:
    static bool isWindowOperation(std::uint8_t operation) { return (operation & 7) >= Store; }

    void tick(unsigned char status)
    {
        port.status = status;
        tickAndCheck(shared, port, pacer, state);
        ++ticks;
    }

    void windowOperation(std::uint8_t operation)
    {
        switch (operation & 7) {
        case Store: {
            const std::uint8_t choice = input.byte();
            const int value = (choice & 0x80) ? input.word() : static_cast<std::int8_t>(input.byte());
            (shared.*storable[choice % storableCount]).store(value);
            break;
        }
        case Refresh:
            refresh.run(shared);
            break;
        case SyncPulse:
            shared.syncPulse.store(1);
            break;
        case StartStop:
            pressStartStop(shared);
            break;
        default:
            break;
        }
        require(brokenFlashes(shared));
    }

    InputReader &input;
    SharedState shared;
    PanelPort port;
    NonSleepingPacer pacer;
    EngineLoopState state;
    RefreshModel refresh;
    long ticks = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    InputReader input(data, size);
    EngineSession session(input);
    session.run();
    return 0;
}
