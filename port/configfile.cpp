#include "port/configfile.h"

#include "port/hostsystem.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dlportio {

namespace {

// A writer holds the lock for a read, a write and an fsync or two: a holder
// past this is stuck, or none of ours.
constexpr std::chrono::seconds longestLockWait{3};

std::string systemError(const std::string &what, int error)
{
    return what + ": " + std::strerror(error);
}

std::string notRegular(mode_t mode)
{
    const char *kind = S_ISFIFO(mode) ? "a FIFO"
        : S_ISDIR(mode)              ? "a directory"
        : S_ISCHR(mode)              ? "a character device"
        : S_ISBLK(mode)              ? "a block device"
        : S_ISSOCK(mode)             ? "a socket"
                                     : "a special file";
    return std::string(kind) + ", not a regular file";
}

bool sameFile(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

} // namespace

ConfigText readConfigFile(const std::string &path)
{
    ConfigText config;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            config.problem = std::string("unreadable (") + std::strerror(errno) + ")";
        return config;
    }
    struct stat info{};
    std::string text;
    if (fstat(fd, &info) != 0) {
        config.problem = std::string("unreadable (") + std::strerror(errno) + ")";
    } else if (!S_ISREG(info.st_mode)) {
        config.problem = notRegular(info.st_mode);
    } else {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                text.append(buffer, std::size_t(got));
            } else if (got == 0) {
                config.text = std::move(text);
                break;
            } else if (errno != EINTR) {
                config.problem = std::string("unreadable (") + std::strerror(errno) + ")";
                break;
            }
        }
    }
    ::close(fd);
    return config;
}

std::string linkTarget(const std::string &path)
{
    std::string current = path;
    // As many links as the kernel follows; a loop is left to the open after
    // this to refuse.
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
        if (length <= 0 || std::size_t(length) == sizeof target)
            break;
        const std::string next(target, std::size_t(length));
        current = next[0] == '/' ? next : current.substr(0, current.rfind('/') + 1) + next;
    }
    if (current == path)
        return current;
    // Its folder written out ("a/DLPortIO/../../dotfiles" is "a/dotfiles"),
    // for the messages; a folder that is not there yet is made as written.
    const std::size_t slash = current.rfind('/');
    if (slash == std::string::npos)
        return current;
    char *folder = realpath(slash == 0 ? "/" : current.substr(0, slash).c_str(), nullptr);
    if (!folder)
        return current;
    const std::string resolved = std::string(folder) + (folder[1] ? "/" : "") + current.substr(slash + 1);
    std::free(folder);
    return resolved;
}

bool makeDirectories(const std::string &directory, std::string &error)
{
    for (std::size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
        const std::string part = directory.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = systemError("cannot make " + part, errno);
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

ConfigWriteLock::ConfigWriteLock(const std::string &configPath) : lockPath(configPath + ".lock")
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point giveUpAt = Clock::now() + longestLockWait;
    for (;;) {
        const int candidate = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (candidate < 0) {
            why = systemError("cannot make the lock " + lockPath, errno);
            return;
        }
        struct stat locked{};
        if (fstat(candidate, &locked) != 0)
            why = systemError("cannot examine the lock " + lockPath, errno);
        else if (!S_ISREG(locked.st_mode))
            why = "the lock " + lockPath + " is " + notRegular(locked.st_mode);
        if (!why.empty()) {
            ::close(candidate);
            return;
        }
        const auto left = std::max(Clock::duration::zero(), giveUpAt - Clock::now());
        if (!lockExclusiveWithin(candidate, std::uint64_t(std::chrono::nanoseconds(left).count()))) {
            const std::string holder = flockHolder(candidate);
            why = "the lock " + lockPath + " is held by " + (holder.empty() ? "another program" : holder)
                + " for longer than a writer needs";
            ::close(candidate);
            return;
        }
        // The lock counts only on the file that still has the name: a holder
        // removes it before it lets go, and a new one may have been made since.
        struct stat named{};
        if (::stat(lockPath.c_str(), &named) == 0 && sameFile(locked, named)) {
            fd = candidate;
            return;
        }
        ::close(candidate);
    }
}

ConfigWriteLock::~ConfigWriteLock()
{
    if (fd < 0)
        return;
    ::unlink(lockPath.c_str());
    ::close(fd);
}

} // namespace dlportio
