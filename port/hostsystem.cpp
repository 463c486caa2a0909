#include "port/hostsystem.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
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

} // namespace dlportio
