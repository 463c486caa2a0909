// A stand-in driver library for the loader tests: a register model of the three
// port registers that also counts every write, so a test can see what the
// engine thread wrote. Built twice: with both port functions, and with the
// write function alone (STUB_WRITE_ONLY), which then exports nothing else.

#include <atomic>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr unsigned long firstRegister = 888;
constexpr int registerCount = 3;  // data, status, control

std::atomic<unsigned char> registers[registerCount] = {0, 127, 0};
std::atomic<int> writeCounts[registerCount][256];

int registerIndex(unsigned long port)
{
    return (port >= firstRegister && port < firstRegister + registerCount)
        ? int(port - firstRegister) : -1;
}

}

#ifndef STUB_WRITE_ONLY
STUB_EXPORT unsigned char DlPortReadPortUchar(unsigned long port)
{
    const int index = registerIndex(port);
    return index < 0 ? 255 : registers[index].load();
}

// How often `value` was written to `port`; value -1 counts every write.
STUB_EXPORT int StubWriteCount(unsigned long port, int value)
{
    const int index = registerIndex(port);
    if (index < 0)
        return 0;
    if (value >= 0)
        return writeCounts[index][value & 0xFF].load();
    int total = 0;
    for (const std::atomic<int> &count : writeCounts[index])
        total += count.load();
    return total;
}
#endif

STUB_EXPORT void DlPortWritePortUchar(unsigned long port, unsigned char value)
{
    const int index = registerIndex(port);
    if (index < 0)
        return;
    writeCounts[index][value].fetch_add(1);
    if (index != 1)  // the status register is read-only
        registers[index].store(value);
}
