#pragma once

// One output of the driver library: what DlPortReadPortUchar and
// DlPortWritePortUchar reach once the library has chosen where to play.
//
// Who calls it: the program's engine thread, one call at a time, about ten
// times per 10 ms tick. How long a call may block: microseconds; an output
// never waits for its device. One that cannot reach it drops the write, and a
// read answers as an empty port with no key pressed (unreachableRead).

namespace dlportio {

class Output
{
public:
    virtual ~Output() = default;
    virtual unsigned char read(unsigned long address) = 0;
    virtual void write(unsigned long address, unsigned char value) = 0;
    // Whether its status register has keys behind it. One that has none (a
    // network or USB-DMX output) reads it as no key pressed; outputs played
    // together take the keys from the first output that has them.
    virtual bool hasInputs() const { return true; }
};

// A port that could not be reached.
class NoOutput final : public Output
{
public:
    unsigned char read(unsigned long address) override;
    void write(unsigned long, unsigned char) override {}
};

} // namespace dlportio
