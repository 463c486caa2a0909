#include "port/ppdevport.h"

#include "port/simport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace dlportio {

namespace {

// What the operator can do about a port that cannot be used.
const char *fixFor(int error)
{
    if (error == EBUSY)
        return "another program holds the port; close it";
    return "the port needs the ppdev kernel module (sudo modprobe ppdev) and membership of the group lp "
           "(sudo adduser $USER lp, then log in again)";
}

} // namespace

PpdevPort::PpdevPort(const std::string &device) : device(device)
{
    fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        std::fprintf(stderr, "DLPortIO: cannot open parallel port %s: %s; %s. No port access until then.\n",
                     device.c_str(), std::strerror(error), fixFor(error));
        return;
    }
    if (ioctl(fd, PPCLAIM) != 0) {
        const int error = errno;
        std::fprintf(stderr, "DLPortIO: cannot claim parallel port %s: %s; %s. No port access until then.\n",
                     device.c_str(), std::strerror(error), fixFor(error));
        ::close(fd);
        fd = -1;
    }
}

PpdevPort::~PpdevPort()
{
    if (fd >= 0) {
        ioctl(fd, PPRELEASE);
        ::close(fd);
    }
}

unsigned char PpdevPort::read(unsigned long address)
{
    if (fd < 0)
        return unreachableRead(address);
    unsigned char value = 0;
    int request = 0;
    const char *name = nullptr;
    switch (address) {
    case dataAddress: request = PPRDATA; name = "PPRDATA"; break;
    case statusAddress: request = PPRSTATUS; name = "PPRSTATUS"; break;
    case controlAddress: request = PPRCONTROL; name = "PPRCONTROL"; break;
    default: return 255;
    }
    if (ioctl(fd, request, &value) != 0) {
        reportFailedAccess(name);
        return unreachableRead(address);
    }
    return value;
}

void PpdevPort::write(unsigned long address, unsigned char value)
{
    if (fd < 0)
        return;
    int result = 0;
    const char *name = nullptr;
    switch (address) {
    case dataAddress: result = ioctl(fd, PPWDATA, &value); name = "PPWDATA"; break;
    case controlAddress: result = ioctl(fd, PPWCONTROL, &value); name = "PPWCONTROL"; break;
    default: return;  // the status lines are inputs
    }
    if (result != 0)
        reportFailedAccess(name);
}

void PpdevPort::reportFailedAccess(const char *request)
{
    // Once: the engine makes hundreds of accesses a second.
    if (accessFailureReported.exchange(true))
        return;
    std::fprintf(stderr, "DLPortIO: %s on %s failed: %s\n", request, device.c_str(), std::strerror(errno));
}

} // namespace dlportio
