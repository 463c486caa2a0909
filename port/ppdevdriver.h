#pragma once

#include "port/output.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace dlportio {

// A real parallel port through Linux ppdev. ppdev's register ioctls already have
// PC register semantics, so values pass through unchanged.
class PpdevPort
{
public:
    // Opens, locks and claims the device without ever waiting for it (see
    // dlportioinfo.h); when it cannot, problem() says why and every access does
    // nothing.
    explicit PpdevPort(const std::string &device);
    ~PpdevPort();
    PpdevPort(const PpdevPort &) = delete;
    PpdevPort &operator=(const PpdevPort &) = delete;

    bool isOpen() const { return fd >= 0; }
    const std::optional<OutputProblem> &problem() const { return openProblem; }
    unsigned char read(unsigned long address);
    void write(unsigned long address, unsigned char value);

private:
    void reportFailedAccess(const char *request);

    std::string device;
    int fd = -1;
    std::optional<OutputProblem> openProblem;
    std::atomic<bool> accessFailureReported{false};
};

// One parallel port as this process finds it now.
struct ParallelPortLook
{
    std::string device;                    // the node, /dev/parportN
    std::optional<OutputProblem> problem;  // nothing: this process can play it now
};

// Every parallel port there is, lowest N first: the /dev/parportN nodes, and
// the ports the kernel knows (/proc/sys/dev/parport) that have no node because
// ppdev is not loaded. Opens each node for a moment; claims nothing.
std::vector<ParallelPortLook> lookAtParallelPorts();

} // namespace dlportio
