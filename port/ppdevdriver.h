#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace dlportio {

// A real parallel port through Linux ppdev. ppdev's register ioctls already have
// PC register semantics, so values pass through unchanged.
class PpdevPort
{
public:
    // Opens and claims the device; on failure prints one line on standard
    // error naming the device and the fix, and every access then does nothing.
    explicit PpdevPort(const std::string &device);
    ~PpdevPort();
    PpdevPort(const PpdevPort &) = delete;
    PpdevPort &operator=(const PpdevPort &) = delete;

    bool isOpen() const { return fd >= 0; }
    unsigned char read(unsigned long address);
    void write(unsigned long address, unsigned char value);

private:
    void reportFailedAccess(const char *request);

    std::string device;
    int fd = -1;
    std::atomic<bool> accessFailureReported{false};
};

// The /dev/parportN nodes that exist, lowest N first.
std::vector<std::string> parallelPortDevices();

// Whether this process can open the device for reading and writing now.
bool canOpenDevice(const std::string &device);

} // namespace dlportio
