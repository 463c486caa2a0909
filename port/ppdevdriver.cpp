// A real parallel port through Linux ppdev.

#include "port/ppdevdriver.h"

#include "port/drivers.h"
#include "port/simport.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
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

std::vector<std::string> parallelPortDevices()
{
    std::vector<int> numbers;
    DIR *dev = opendir("/dev");
    if (!dev)
        return {};
    const std::string prefix = "parport";
    while (const dirent *entry = readdir(dev)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6)
            continue;
        numbers.push_back(std::stoi(digits));
    }
    closedir(dev);
    std::sort(numbers.begin(), numbers.end());

    std::vector<std::string> devices;
    for (int number : numbers)
        devices.push_back("/dev/parport" + std::to_string(number));
    return devices;
}

bool canOpenDevice(const std::string &device)
{
    const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

namespace {

class PpdevOutput final : public Output
{
public:
    explicit PpdevOutput(const std::string &device) : port(device) {}
    unsigned char read(unsigned long address) override { return port.read(address); }
    void write(unsigned long address, unsigned char value) override { port.write(address, value); }

private:
    PpdevPort port;
};

bool claims(const std::string &setting)
{
    return setting.size() > 1 && setting[0] == '/';
}

// A device that cannot be opened or claimed still gives an output: PpdevPort
// has said why on standard error, and it reads as an empty port.
std::unique_ptr<Output> open(const std::string &setting, std::string &)
{
    return std::make_unique<PpdevOutput>(setting);
}

void list(std::vector<OutputListing> &outputs)
{
    for (const std::string &device : parallelPortDevices()) {
        const bool usable = canOpenDevice(device);
        outputs.push_back({device, "ppdev", usable,
                           usable ? "parallel port " + device
                                  : "parallel port " + device + ": cannot be opened by this user"});
    }
}

} // namespace

extern const Driver ppdevDriver{"ppdev", "/dev/parportN", claims, open, list};

} // namespace dlportio
