#pragma once

// The serial line of a USB-DMX interface (an FTDI FT232R, "Open DMX" kind)
// as the kernel's serial driver offers it: DMX512 is 250000 baud, 8 data
// bits, no parity, 2 stop bits, each frame after a break.

#include <cstddef>
#include <memory>
#include <string>

namespace dlportio {

constexpr int dmxBaudRate = 250000;

// What the USB-DMX sender needs of the line; tests give a fake one.
class DmxLine
{
public:
    virtual ~DmxLine() = default;
    // Opens the device, takes its exclusive flock and sets the line to 250000
    // baud 8N2, raw. False with the reason in error when that cannot be done
    // (another sender holds the device, under any of its names).
    virtual bool open(std::string &error) = 0;
    virtual void close() = 0;
    // Waits until everything written has left the line.
    virtual bool drain(std::string &error) = 0;
    // Holds the line at break level (on) or lets it go back to mark (off).
    virtual bool setBreak(bool on, std::string &error) = 0;
    virtual bool write(const unsigned char *bytes, std::size_t size, std::string &error) = 0;
};

// The line of a tty device such as /dev/ttyUSB0, through termios2 with a
// custom rate (BOTHER), which every USB serial driver of Linux takes.
std::unique_ptr<DmxLine> serialDmxLine(const std::string &device);

} // namespace dlportio
