// A real parallel port through Linux ppdev.

#include "port/ppdevdriver.h"

#include "port/drivers.h"
#include "port/hostsystem.h"
#include "port/simport.h"
#include "port/tellwithoutwaiting.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dlportio {

namespace {

// The fixes as any program's user can make them: the library names no menu of
// a program (Lumora names its installer itself, in its own language).
const char *const portGroup = "lp";
const char *const groupFix = "membership of the group lp (sudo adduser $USER lp, then log in again)";
const char *const moduleFix = "the ppdev kernel module (sudo modprobe ppdev)";

// N of /dev/parportN (any directory), or -1.
int portNumber(const std::string &device)
{
    const std::string name = device.substr(device.find_last_of('/') + 1);
    const std::string prefix = "parport";
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    const std::string digits = name.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(digits);
}

std::string kernelPortDirectory(int number)
{
    return procDirectory() + "/sys/dev/parport/parport" + std::to_string(number);
}

bool kernelHasPort(int number)
{
    struct stat info{};
    return number >= 0 && stat(kernelPortDirectory(number).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

OutputProblem problemOpening(const std::string &device, int error)
{
    const std::string cause = std::strerror(error);
    const ProblemArguments arguments{{DLPORTIO_ARGUMENT_DEVICE, device}, {DLPORTIO_ARGUMENT_SYSTEM_ERROR, cause}};
    if (error == EACCES || error == EPERM)
        return {DLPORTIO_REASON_NO_PERMISSION,
                "cannot open parallel port " + device + " (" + cause + "): it needs " + groupFix,
                {{DLPORTIO_ARGUMENT_DEVICE, device},
                 {DLPORTIO_ARGUMENT_GROUP, portGroup},
                 {DLPORTIO_ARGUMENT_SYSTEM_ERROR, cause}}};
    if (error == ENXIO || error == ENODEV || (error == ENOENT && kernelHasPort(portNumber(device))))
        return {DLPORTIO_REASON_NO_PPDEV_MODULE,
                "cannot open parallel port " + device + " (" + cause + "): it needs " + moduleFix, arguments};
    if (error == ENOENT)
        return {DLPORTIO_REASON_NOT_FOUND,
                "no parallel port " + device + " (" + cause + "); a real port needs " + moduleFix + " and "
                    + groupFix,
                {{DLPORTIO_ARGUMENT_DEVICE, device}}};
    return {DLPORTIO_REASON_CANNOT_OPEN, "cannot open parallel port " + device + ": " + cause, arguments};
}

OutputProblem heldProblem(const std::string &device, const std::string &holder)
{
    return {DLPORTIO_REASON_HELD_BY, "parallel port " + device + " is held by " + holder + "; close that first",
            {{DLPORTIO_ARGUMENT_DEVICE, device}, {DLPORTIO_ARGUMENT_HOLDER, holder}}};
}

// Whether somebody holds the port now: another user of this library (its lock
// on the node), or a driver or program that has claimed it (the kernel's
// "active" device). lockMode is LOCK_EX to keep the port, LOCK_SH to look.
std::optional<OutputProblem> lookForHolder(const std::string &device, int fd, int lockMode)
{
    if (flock(fd, lockMode | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        const std::string holder = flockHolder(fd);
        return heldProblem(device, holder.empty() ? "another program that uses the DLPortIO library" : holder);
    }
    const int number = portNumber(device);
    std::string active;
    if (number >= 0 && readFirstLine(kernelPortDirectory(number) + "/devices/active", active) && !active.empty()
        && active != "none")
        return heldProblem(device, active);
    return std::nullopt;
}

} // namespace

PpdevPort::PpdevPort(const std::string &device) : device(device)
{
    fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        openProblem = problemOpening(device, errno);
        return;
    }
    openProblem = lookForHolder(device, fd, LOCK_EX);
    if (!openProblem && ioctl(fd, PPCLAIM) != 0) {
        const std::string cause = std::strerror(errno);
        openProblem = OutputProblem{DLPORTIO_REASON_CANNOT_CLAIM, "cannot claim parallel port " + device + ": " + cause,
                                    {{DLPORTIO_ARGUMENT_DEVICE, device}, {DLPORTIO_ARGUMENT_SYSTEM_ERROR, cause}}};
    }
    if (openProblem) {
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
    tellWithoutWaiting(std::string("DLPortIO: ") + request + " on " + device + " failed: " + std::strerror(errno));
}

std::vector<ParallelPortLook> lookAtParallelPorts()
{
    std::vector<int> numbers;
    const auto collect = [&numbers](const std::string &directory, const std::string &under) {
        DIR *dir = opendir(directory.c_str());
        if (!dir)
            return;
        while (const dirent *entry = readdir(dir)) {
            const int number = portNumber(under + entry->d_name);
            if (number >= 0 && std::find(numbers.begin(), numbers.end(), number) == numbers.end())
                numbers.push_back(number);
        }
        closedir(dir);
    };
    const std::string devDir = devDirectory();
    collect(devDir, devDir + "/");
    collect(procDirectory() + "/sys/dev/parport", "/");
    std::sort(numbers.begin(), numbers.end());

    std::vector<ParallelPortLook> ports;
    for (int number : numbers) {
        ParallelPortLook look{devDir + "/parport" + std::to_string(number), std::nullopt};
        const int fd = ::open(look.device.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            look.problem = problemOpening(look.device, errno);
        } else {
            look.problem = lookForHolder(look.device, fd, LOCK_SH);
            ::close(fd);  // and with it the look's lock
        }
        ports.push_back(std::move(look));
    }
    return ports;
}

namespace {

class PpdevOutput final : public Output
{
public:
    explicit PpdevOutput(const std::string &device) : port(device) {}
    unsigned char read(unsigned long address) override { return port.read(address); }
    void write(unsigned long address, unsigned char value) override { port.write(address, value); }
    std::optional<OutputProblem> problem() const override { return port.problem(); }

private:
    PpdevPort port;
};

bool claims(const std::string &setting)
{
    return setting.size() > 1 && setting[0] == '/';
}

// A device that cannot be opened or claimed still gives an output, which
// reads as an empty port and says why through problem().
std::unique_ptr<Output> open(const std::string &setting, OutputProblem &)
{
    return std::make_unique<PpdevOutput>(setting);
}

void list(std::vector<OutputListing> &outputs)
{
    for (const ParallelPortLook &look : lookAtParallelPorts()) {
        if (look.problem)
            outputs.push_back(unusableListing(look.device, "ppdev", *look.problem));
        else
            outputs.push_back({look.device, "ppdev", true, "parallel port " + look.device});
    }
}

} // namespace

extern const Driver ppdevDriver{"ppdev", "/dev/parportN", claims, open, list};

} // namespace dlportio
