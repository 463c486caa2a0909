#include "port/hostsystem.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace dlportio {

bool processExists(pid_t pid)
{
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

std::string describeProcess(pid_t pid)
{
    std::string name;
    const std::string id = "pid " + std::to_string(pid);
    if (readFirstLine("/proc/" + std::to_string(pid) + "/comm", name) && !name.empty())
        return name + " (" + id + ")";
    return id;
}

namespace {

std::string directoryFrom(const char *variable, const char *standard)
{
    const char *value = std::getenv(variable);
    return value && value[0] == '/' ? value : standard;
}

} // namespace

std::string devDirectory()
{
    return directoryFrom("DLPORTIO_TEST_DEV_DIR", "/dev");
}

std::string procDirectory()
{
    return directoryFrom("DLPORTIO_TEST_PROC_DIR", "/proc");
}

std::string sysDirectory()
{
    return directoryFrom("DLPORTIO_TEST_SYS_DIR", "/sys");
}

bool readFirstLine(const std::string &path, std::string &line)
{
    std::ifstream file(path);
    if (!file || !std::getline(file, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

bool writeAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += std::size_t(written);
    }
    return true;
}

// From the kernel's table of locks: "1: FLOCK  ADVISORY  WRITE 4711 00:05:136 0 EOF".
std::string flockHolder(int fd)
{
    struct stat info{};
    if (fstat(fd, &info) != 0)
        return {};
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%lu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long>(info.st_ino));
    std::ifstream locks(procDirectory() + "/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, lockedFile;
        long pid = 0;
        if (!(fields >> number >> kind) || kind == "->" || kind != "FLOCK")
            continue;
        if (fields >> mode >> access >> pid >> lockedFile && lockedFile == file && pid > 0)
            return describeProcess(pid_t(pid));
    }
    return {};
}

bool lockExclusiveWithin(int fd, std::uint64_t waitNs)
{
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::nanoseconds(waitNs);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= giveUpAt)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace dlportio
