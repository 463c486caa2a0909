// termios2 lives in the kernel's own headers, which clash with glibc's
// <termios.h>; this file includes only the kernel's.
#include "port/dmxserial.h"
#include "port/hostsystem.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace dlportio {

namespace {

std::string failure(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

// What the operator can do about a device that will not open.
std::string openFailure(int error)
{
    std::string text = std::string("cannot open it: ") + std::strerror(error);
    if (error == ENOENT || error == ENODEV || error == ENXIO)
        text += " (is the interface plugged in?)";
    else if (error == EACCES || error == EPERM)
        text += " (serial devices need membership of the group dialout: sudo adduser $USER dialout, then log in "
                "again)";
    return text;
}

class SerialDmxLine final : public DmxLine
{
public:
    explicit SerialDmxLine(std::string device) : device(std::move(device)) {}
    ~SerialDmxLine() override { close(); }

    bool open(std::string &error) override
    {
        // Non-blocking only for the open itself: a serial port without
        // carrier would otherwise hold it.
        fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            error = openFailure(errno);
            return false;
        }
        // One sender to a line: frames of two would cut into each other. The
        // lock is on the device itself, so it holds whichever name opened it
        // (/dev/ttyUSB0 or its link in /dev/serial/by-id), in this process or
        // another. A device without locks is played all the same.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            const std::string holder = flockHolder(fd);
            error = "it is held by " + (holder.empty() ? std::string("another program") : holder);
            close();
            return false;
        }
        if (!setUpLine(error)) {
            close();
            return false;
        }
        return true;
    }

    void close() override
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    bool drain(std::string &error) override
    {
        if (ioctl(fd, TCSBRK, 1) != 0) {
            error = failure("waiting for the frame to leave");
            return false;
        }
        return true;
    }

    bool setBreak(bool on, std::string &error) override
    {
        if (ioctl(fd, on ? TIOCSBRK : TIOCCBRK) != 0) {
            error = failure(on ? "starting the break" : "ending the break");
            return false;
        }
        return true;
    }

    bool write(const unsigned char *bytes, std::size_t size, std::string &error) override
    {
        while (size > 0) {
            const ssize_t written = ::write(fd, bytes, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                error = failure("writing a frame");
                return false;
            }
            bytes += written;
            size -= std::size_t(written);
        }
        return true;
    }

private:
    bool setUpLine(std::string &error)
    {
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            error = failure("making it blocking");
            return false;
        }
        termios2 line{};
        if (ioctl(fd, TCGETS2, &line) != 0) {
            error = failure("it is not a serial line");
            return false;
        }
        // Raw: no translation of any byte, no echo, no signals; the receiver
        // on, modem lines ignored.
        line.c_iflag = 0;
        line.c_oflag = 0;
        line.c_lflag = 0;
        line.c_cflag = CS8 | CSTOPB | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
        line.c_ispeed = dmxBaudRate;
        line.c_ospeed = dmxBaudRate;
        line.c_cc[VMIN] = 1;
        line.c_cc[VTIME] = 0;
        if (ioctl(fd, TCSETS2, &line) != 0) {
            error = failure("setting 250000 baud 8N2");
            return false;
        }
        termios2 set{};
        if (ioctl(fd, TCGETS2, &set) != 0 || set.c_ospeed != dmxBaudRate || (set.c_cflag & CSIZE) != CS8
            || !(set.c_cflag & CSTOPB) || (set.c_cflag & PARENB)) {
            error = "the line does not take 250000 baud 8N2 (it keeps " + std::to_string(set.c_ospeed) + " baud)";
            return false;
        }
        return true;
    }

    const std::string device;
    int fd = -1;
};

} // namespace

std::unique_ptr<DmxLine> serialDmxLine(const std::string &device)
{
    return std::make_unique<SerialDmxLine>(device);
}

} // namespace dlportio
