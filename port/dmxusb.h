#pragma once

// USB-DMX: an FTDI-based interface ("Open DMX") has no DMX timing of its own,
// so the library makes the frames itself, about 40 a second, from a thread of
// its own. The engine thread only stores the registers; it never waits for
// the serial line.

#include "port/dmxserial.h"
#include "port/dmxuniverse.h"
#include "port/faultreport.h"
#include "port/output.h"

#include <cstdint>
#include <memory>
#include <string>

namespace dlportio {

// The sender's time: the short waits within a frame, and the interruptible
// wait between frames. Tests give one that only counts.
class SenderClock
{
public:
    virtual ~SenderClock() = default;
    virtual std::uint64_t now() = 0;
    // Waits exactly this long (the break and the mark after it).
    virtual void pause(std::uint64_t nanoseconds) = 0;
    // Waits until the time, or less when the sender is being stopped.
    virtual void waitUntil(std::uint64_t timeNs) = 0;
};

class DmxUsbSender
{
public:
    static constexpr std::uint64_t framePeriodNs = 25'000'000;   // 40 frames a second
    static constexpr std::uint64_t breakNs = 110'000;            // DMX512 asks at least 92, receivers 100
    static constexpr std::uint64_t markAfterBreakNs = 16'000;    // at least 12
    static constexpr std::uint64_t reopenAfterNs = 1'000'000'000;
    static constexpr std::uint64_t quietAfterFaultNs = 2'000'000'000;
    static constexpr std::size_t frameSize = 1 + dmxSlotCount;  // start code 0 and 512 slots

    DmxUsbSender(const std::string &device, DmxLine &line, const DmxRegisters &registers,
                 const DmxMapping &mapping, SenderClock &clock, Reporter report);

    // Waits until the next frame is due, then sends it: the previous frame
    // drained, a break, the mark after break, start code and slots. While the
    // line is down, one attempt to open it instead, once a second.
    void cycle();

private:
    bool sendFrame(std::string &error);
    void lineFailed(const std::string &error);

    DmxLine &line;
    const DmxRegisters &registers;
    const DmxMapping mapping;
    SenderClock &clock;
    FaultReport fault;
    bool lineOpen = false;
    bool started = false;
    std::uint64_t dueNs = 0;
};

// The output of a dmxusb: setting on this line, or null with why in problem
// (a malformed setting); the driver gives the device's serial line and
// reports on standard error.
std::unique_ptr<Output> openDmxUsb(const std::string &setting, std::unique_ptr<DmxLine> line, Reporter report,
                                   OutputProblem &problem);

} // namespace dlportio
