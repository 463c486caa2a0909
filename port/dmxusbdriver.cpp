// USB-DMX: the lamps as DMX512 frames through an FTDI-based interface on the
// kernel's serial driver (ftdi_sio), sent by a thread of the library.

#include "port/dmxdriver.h"
#include "port/dmxusb.h"
#include "port/endatexit.h"
#include "port/hostsystem.h"
#include "port/simport.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dlportio {

DmxUsbSender::DmxUsbSender(const std::string &device, DmxLine &line, const DmxRegisters &registers,
                           const DmxMapping &mapping, SenderClock &clock, Reporter report)
    : line(line),
      registers(registers),
      mapping(mapping),
      clock(clock),
      fault("USB-DMX interface " + device, std::move(report), quietAfterFaultNs)
{
}

void DmxUsbSender::cycle()
{
    if (!started) {
        dueNs = clock.now();
        started = true;
    }
    clock.waitUntil(dueNs);
    if (clock.now() < dueNs)
        return;  // being stopped

    std::string error;
    if (!lineOpen) {
        if (!line.open(error)) {
            lineFailed(error);
            return;
        }
        lineOpen = true;
    }
    if (!sendFrame(error)) {
        line.close();
        lineOpen = false;
        lineFailed(error);
        return;
    }
    fault.succeeded(clock.now());
    // A frame late (the line was slow to drain) starts the count afresh
    // instead of sending the missed frames in a burst.
    dueNs = std::max(dueNs + framePeriodNs, clock.now());
}

void DmxUsbSender::lineFailed(const std::string &error)
{
    const std::uint64_t now = clock.now();
    fault.failed(now, error);
    dueNs = now + reopenAfterNs;
}

bool DmxUsbSender::sendFrame(std::string &error)
{
    // The break must not cut into the previous frame.
    if (!line.drain(error) || !line.setBreak(true, error))
        return false;
    clock.pause(breakNs);
    if (!line.setBreak(false, error))
        return false;
    clock.pause(markAfterBreakNs);

    unsigned char frame[frameSize];
    frame[0] = 0;  // start code: dimmer levels
    const DmxSlots levels = registers.levels(mapping);
    std::copy(levels.begin(), levels.end(), frame + 1);
    return line.write(frame, frameSize, error);
}

namespace {

// Real time; the wait between frames ends early once stop is called.
class StoppableClock final : public SenderClock
{
public:
    std::uint64_t now() override { return monotonicNowNs(); }

    void pause(std::uint64_t nanoseconds) override
    {
        const std::uint64_t until = monotonicNowNs() + nanoseconds;
        const timespec at{time_t(until / 1000000000u), long(until % 1000000000u)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
        }
    }

    void waitUntil(std::uint64_t timeNs) override
    {
        // steady_clock is CLOCK_MONOTONIC, the clock of monotonicNowNs.
        const std::chrono::steady_clock::time_point until{std::chrono::nanoseconds(timeNs)};
        std::unique_lock<std::mutex> hold(lock);
        wake.wait_until(hold, until, [this] { return stopping; });
    }

    void stop()
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
        wake.notify_all();
    }

    bool stopped()
    {
        std::lock_guard<std::mutex> hold(lock);
        return stopping;
    }

private:
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
};

class DmxUsbOutput final : public Output, private EndedAtExit
{
public:
    DmxUsbOutput(const std::string &device, const DmxMapping &mapping, std::unique_ptr<DmxLine> line,
                 Reporter report)
        : mapping(mapping),
          line(std::move(line)),
          sender(device, *this->line, registers, mapping, clock, std::move(report)),
          thread([this] { run(); })
    {
        pthread_setname_np(thread.native_handle(), "dlportio-dmxusb");
        registerEndAtExit(this);
    }

    ~DmxUsbOutput() override
    {
        unregisterEndAtExit(this);
        clock.stop();
        thread.join();
    }

    unsigned char read(unsigned long address) override { return registers.read(address); }
    void write(unsigned long address, unsigned char value) override { registers.write(mapping, address, value); }
    bool hasInputs() const override { return false; }

private:
    // At exit the sender finishes the frame it is on and stops, so that no
    // receiver sees a frame cut short. One held up by a wedged device is left
    // behind at the deadline: exit must not wait for hardware.
    void endAtExit(std::chrono::steady_clock::time_point deadline) override
    {
        clock.stop();
        std::unique_lock<std::mutex> hold(endLock);
        ended.wait_until(hold, deadline, [this] { return hasEnded; });
    }

    void run()
    {
        while (!clock.stopped())
            sender.cycle();
        std::lock_guard<std::mutex> hold(endLock);
        hasEnded = true;
        ended.notify_all();
    }

    const DmxMapping mapping;
    DmxRegisters registers;
    std::unique_ptr<DmxLine> line;
    StoppableClock clock;
    DmxUsbSender sender;
    std::mutex endLock;
    std::condition_variable ended;
    bool hasEnded = false;
    std::thread thread;  // last: it starts running at once
};

const char *const scheme = "dmxusb:";

struct DmxUsbSetting
{
    std::string device;
    DmxMapping mapping;
};

std::optional<DmxUsbSetting> parse(const std::string &setting, OutputProblem &problem)
{
    const auto parts = splitSetting(setting, scheme);
    if (!parts) {
        problem.detail = "not a USB-DMX setting";
        return std::nullopt;
    }
    if (parts->target.size() < 2 || parts->target[0] != '/') {
        problem.detail = "\"" + parts->target + "\" is not a device path such as /dev/ttyUSB0";
        return std::nullopt;
    }
    DmxUsbSetting parsed;
    parsed.device = parts->target;
    std::string &wrong = problem.detail;
    auto options = SettingOptions::parse(parts->query, wrong);
    if (!options || !options->takeMapping(parsed.mapping, wrong) || !options->allTaken(wrong))
        return std::nullopt;
    return parsed;
}

const DmxSettingReader<DmxUsbSetting> reader{scheme, "dmxusb:/dev/ttyUSBn[?channel=C&level=L&indicators=1]", parse};

std::unique_ptr<Output> open(const std::string &setting, OutputProblem &problem)
{
    const auto parsed = splitSetting(setting, scheme);
    return openDmxUsb(setting, serialDmxLine(parsed ? parsed->target : std::string()), standardErrorReporter(),
                      problem);
}

std::string readLine(const std::string &path)
{
    char text[128] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    std::string line(text, got > 0 ? std::size_t(got) : 0);
    return line.substr(0, line.find('\n'));
}

// The USB serial devices that the kernel's FTDI driver serves, by name: ttyUSB0.
std::vector<std::string> ftdiSerialDevices()
{
    std::vector<std::string> devices;
    const std::string ttyDirectory = sysDirectory() + "/class/tty/";
    DIR *ttys = opendir(ttyDirectory.c_str());
    if (!ttys)
        return devices;
    while (const dirent *entry = readdir(ttys)) {
        const std::string name = entry->d_name;
        if (name.compare(0, 6, "ttyUSB") != 0)
            continue;
        char driver[256] = {};
        const std::string link = ttyDirectory + name + "/device/driver";
        const ssize_t length = readlink(link.c_str(), driver, sizeof driver - 1);
        const std::string target(driver, length > 0 ? std::size_t(length) : 0);
        if (target.size() >= 8 && target.compare(target.size() - 8, 8, "ftdi_sio") == 0)
            devices.push_back(name);
    }
    closedir(ttys);
    std::sort(devices.begin(), devices.end());
    return devices;
}

// The name udev gave the interface in /dev/serial/by-id (usb-FTDI_..._A10KXYZ-if00-port0):
// it names the same interface whichever order the interfaces were plugged in,
// where ttyUSBn does not. Empty when there is none, or when the name holds a
// character that a setting cannot carry (udev keeps '+', which joins outputs).
std::string stableName(const std::string &name)
{
    const std::string byId = devDirectory() + "/serial/by-id/";
    std::vector<std::string> names;
    DIR *links = opendir(byId.c_str());
    if (!links)
        return {};
    while (const dirent *entry = readdir(links)) {
        const std::string link = entry->d_name;
        char target[PATH_MAX] = {};
        const ssize_t length = readlink((byId + link).c_str(), target, sizeof target - 1);
        if (length <= 0 || link.find_first_of("+?&") != std::string::npos)
            continue;
        // udev's link is relative ("../../ttyUSB0"); its last part is the tty.
        const std::string resolved(target, std::size_t(length));
        if (resolved.substr(resolved.rfind('/') + 1) == name)
            names.push_back(byId + link);
    }
    closedir(links);
    std::sort(names.begin(), names.end());
    return names.empty() ? std::string() : names.front();
}

// The USB device's own descriptions, from the directory above the tty's interface.
struct UsbDescription
{
    std::string vendor;
    std::string product;
    std::string serial;
};

UsbDescription usbDescription(const std::string &name)
{
    const std::string device = sysDirectory() + "/class/tty/" + name + "/device/../../";
    return {readLine(device + "manufacturer"), readLine(device + "product"), readLine(device + "serial")};
}

// "FTDI USB serial interface "FT232R USB UART" by FTDI, serial A10KXYZ"
std::string describe(const UsbDescription &usb)
{
    std::string what = "FTDI USB serial interface";
    if (!usb.product.empty())
        what += " \"" + usb.product + "\"";
    if (!usb.vendor.empty())
        what += " by " + usb.vendor;
    if (!usb.serial.empty())
        what += ", serial " + usb.serial;
    return what;
}

void addDescription(OutputListing &listing, const UsbDescription &usb)
{
    const std::pair<const char *, const std::string &> keys[] = {
        {DLPORTIO_KEY_VENDOR, usb.vendor}, {DLPORTIO_KEY_PRODUCT, usb.product}, {DLPORTIO_KEY_SERIAL, usb.serial}};
    for (const auto &[key, value] : keys) {
        if (!value.empty())
            listing.description.push_back({key, value});
    }
}

void list(std::vector<OutputListing> &outputs)
{
    const std::vector<std::string> names = ftdiSerialDevices();
    for (const std::string &name : names) {
        const std::string node = devDirectory() + "/" + name;
        const std::string stable = stableName(name);
        const std::string device = stable.empty() ? node : stable;
        const UsbDescription usb = usbDescription(name);
        const std::string what = describe(usb);
        if (::access(node.c_str(), R_OK | W_OK) == 0) {
            outputs.push_back({scheme + device, "dmxusb", true, what + " for DMX"});
        } else {
            outputs.push_back(unusableListing(
                scheme + device, "dmxusb",
                {DLPORTIO_REASON_NO_PERMISSION,
                 what + ": cannot be opened by this user (the group dialout: sudo adduser $USER dialout, then log "
                        "in again)",
                 {{DLPORTIO_ARGUMENT_DEVICE, node},
                  {DLPORTIO_ARGUMENT_GROUP, "dialout"},
                  {DLPORTIO_ARGUMENT_SYSTEM_ERROR, std::strerror(errno)}}}));
        }
        addDescription(outputs.back(), usb);
    }
    if (names.empty())
        outputs.push_back(unusableListing(std::string(scheme) + "/dev/ttyUSBn", "dmxusb",
                                          {DLPORTIO_REASON_NO_FTDI_INTERFACE,
                                           "no FTDI USB-DMX interface is plugged in"}));
}

} // namespace

std::unique_ptr<Output> openDmxUsb(const std::string &setting, std::unique_ptr<DmxLine> line, Reporter report,
                                   OutputProblem &problem)
{
    const auto parsed = reader.read(setting, problem);
    if (!parsed)
        return nullptr;
    return std::make_unique<DmxUsbOutput>(parsed->device, parsed->mapping, std::move(line), std::move(report));
}

extern const Driver dmxUsbDriver = dmxDriver<reader>("dmxusb", "dmxusb:/dev/ttyUSBn", open, list);

} // namespace dlportio
