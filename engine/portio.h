#pragma once

#include "wiring/portwiring.h"

// The hardware contract: the engine's only way to the parallel port.
//
// Who calls it: the engine thread alone (the tick loop, the front-panel keys and
// the indicator lines), about ten times per 10 ms tick. Nothing else in the
// program touches the port, so no call needs a lock.
//
// How long it may block: each call is one register access and must return within
// microseconds; it never waits for the device. A backend that cannot reach its
// device drops writes and reads as an empty port with no key pressed instead of
// blocking or failing.
//
// Addresses are the PC's (PortRegister, from wiring/portwiring.h). Only the low 8
// bits of a written value reach the port.
class PortIo
{
public:
    virtual ~PortIo() = default;
    virtual unsigned char read(unsigned long address) = 0;
    virtual void write(unsigned long address, unsigned char value) = 0;
};

namespace PortRegister {
constexpr unsigned long Data = portwiring::dataAddress;
constexpr unsigned long Status = portwiring::statusAddress;
constexpr unsigned long Control = portwiring::controlAddress;
}

// The two functions that the port driver library exports.
using PortReadFunction = unsigned char (*)(unsigned long port);
using PortWriteFunction = void (*)(unsigned long port, unsigned char value);

// PortIo over the driver library's two functions; both must be non-null.
class DriverPort final : public PortIo
{
public:
    DriverPort(PortReadFunction readFunction, PortWriteFunction writeFunction)
        : readFunction(readFunction), writeFunction(writeFunction) {}
    unsigned char read(unsigned long address) override { return readFunction(address); }
    void write(unsigned long address, unsigned char value) override { writeFunction(address, value); }

private:
    PortReadFunction readFunction;
    PortWriteFunction writeFunction;
};
