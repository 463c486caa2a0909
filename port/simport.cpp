// Opening the simulated port's file: the checks that it is safe to use, the
// lock under which a new file is initialised, the mapping, and the lock of the
// one program that plays it (the format: simlayout.h).

#include "port/simport.h"

#include "port/drivers.h"
#include "port/hostsystem.h"
#include "port/mappingguard.h"
#include "port/portchoice.h"
#include "port/simlayout.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dlportio {

namespace {

std::string systemError(const std::string &what, int error)
{
    return what + ": " + std::strerror(error);
}

// Another opener holds the file's flock while it initialises the file, for
// a millisecond or so: that is waited for. Somebody who keeps the file
// locked longer is not: the file is refused, naming them, instead of the
// start being held up.
constexpr std::uint64_t initialisingOpenerWaitNs = 250'000'000;

// Holds an exclusive flock for as long as it lives, if it could be had.
class FileLock
{
public:
    explicit FileLock(int fd) : fd(fd), locked(lockExclusiveWithin(fd, initialisingOpenerWaitNs)) {}
    ~FileLock()
    {
        if (locked)
            flock(fd, LOCK_UN);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    bool held() const { return locked; }

private:
    int fd;
    bool locked;
};

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return fd; }
    int release() { const int kept = fd; fd = -1; return kept; }

private:
    int fd;
};

// Why the file must not be used, or an empty string.
std::string unsafeFileReason(const struct stat &info)
{
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    if (info.st_uid != geteuid())
        return "owned by another user";
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return "writable by other users";
    return {};
}

} // namespace

SimPort::Opened SimPort::open(const std::string &path, Access access)
{
    Opened result;
    // error: the system's error number behind it, if any.
    const auto fail = [&](const std::string &why, const char *reason, int error = 0) {
        result.error = "simulated port " + path + ": " + why;
        result.reason = reason;
        result.arguments = {{DLPORTIO_ARGUMENT_FILE, path}};
        if (error != 0)
            result.arguments.emplace_back(DLPORTIO_ARGUMENT_SYSTEM_ERROR, std::strerror(error));
        return std::move(result);
    };
    const auto failOnSystemError = [&](const std::string &what, int error,
                                       const char *reason = DLPORTIO_REASON_CANNOT_OPEN) {
        return fail(systemError(what, error), reason, error);
    };
    const bool mayCreate = access == Access::CreateIfMissing;

    const int rawFd = ::open(path.c_str(), O_RDWR | (mayCreate ? O_CREAT : 0) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                             0600);
    if (rawFd < 0) {
        const int error = errno;
        if (error == ELOOP)
            return fail("is a symbolic link; refusing to follow it", DLPORTIO_REASON_UNSAFE_FILE);
        if (error == ENOENT && !mayCreate) {
            result.missing = true;
            return fail("no simulated port is there (is the program running?)", DLPORTIO_REASON_NOT_FOUND);
        }
        return failOnSystemError("cannot open", error);
    }
    FileDescriptor fd(rawFd);

    struct stat info{};
    if (fstat(fd.get(), &info) != 0)
        return failOnSystemError("cannot examine", errno);
    if (const std::string why = unsafeFileReason(info); !why.empty())
        return fail(why + "; refusing to use it", DLPORTIO_REASON_UNSAFE_FILE);

    constexpr off_t fileSize = sizeof(Layout);
    FileLock lock(fd.get());
    if (!lock.held()) {
        std::string holder = flockHolder(fd.get());
        if (holder.empty())
            holder = "another program";
        Opened held = fail("is held by " + holder + ", which keeps it locked; close that first", DLPORTIO_REASON_HELD_BY);
        held.arguments.emplace_back(DLPORTIO_ARGUMENT_HOLDER, holder);
        return held;
    }
    // Looked at again under the lock: another process may have just created it.
    if (fstat(fd.get(), &info) != 0)
        return failOnSystemError("cannot examine", errno);
    const bool isNew = info.st_size == 0;
    if (isNew && !mayCreate) {
        result.missing = true;
        return fail("is empty: no simulated port is there (is the program running?)", DLPORTIO_REASON_NOT_FOUND);
    }
    if (!isNew && info.st_size != fileSize)
        return fail("is not a simulated-port file (wrong size); refusing to change it",
                    DLPORTIO_REASON_NOT_A_PORT_FILE);
    // Every page is backed before it is touched: a page that a full file
    // system cannot back would otherwise end the process with SIGBUS at its
    // first touch. A file made by an older library may still have holes.
    if (off_t(info.st_blocks) * 512 < fileSize) {
        if (const int error = posix_fallocate(fd.get(), 0, fileSize); error != 0) {
            // Empty again, so that the next opener makes it anew; should
            // even that fail, it refuses the file as the wrong size.
            if (isNew) {
                [[maybe_unused]] const int emptied = ftruncate(fd.get(), 0);
            }
            const bool full = error == ENOSPC || error == EFBIG || error == EDQUOT;
            return failOnSystemError("cannot reserve its " + std::to_string(fileSize) + " bytes", error,
                                     full ? DLPORTIO_REASON_NO_SPACE : DLPORTIO_REASON_CANNOT_OPEN);
        }
    }

    void *mapping = mmap(nullptr, fileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    if (mapping == MAP_FAILED)
        return failOnSystemError("cannot map", errno);
    auto *layout = static_cast<Layout *>(mapping);
    auto guard = std::make_unique<MappingGuard>(mapping, fileSize);

    if (!layout->isInitialised()) {
        // A file of our size that is all zeros is one whose creator died before
        // it finished; anything else is somebody else's file.
        if (!isNew && layout->magic.load(std::memory_order_relaxed) != 0) {
            guard.reset();
            munmap(mapping, fileSize);
            return fail("is not a simulated-port file of this version; refusing to change it",
                        DLPORTIO_REASON_NOT_A_PORT_FILE);
        }
        layout->initialise();
    }
    if (guard->lost()) {
        guard.reset();
        munmap(mapping, fileSize);
        return fail("was cut short while it was being opened", DLPORTIO_REASON_FILE_SHRUNK);
    }

    result.port.reset(new SimPort(path, fd.release(), layout, std::move(guard)));
    return result;
}

SimPort::Opened SimPort::openSetting(const std::string &setting, Access access)
{
    PortSetting chosen;
    std::vector<std::string> warnings;
    const std::string defaultPath = defaultSimPath(std::getenv("XDG_RUNTIME_DIR"), getuid());
    if (setting.empty()) {
        PortChoice choice = choosePortFromEnvironment();
        chosen = choice.setting;
        warnings = std::move(choice.warnings);
    } else {
        const auto parsed = parsePortSetting(setting, defaultPath);
        if (!parsed) {
            Opened result;
            result.error = "\"" + setting + "\" is none of sim, sim:/path or /dev/parportN";
            return result;
        }
        chosen = *parsed;
    }
    if (chosen.kind == PortSetting::Kind::Other) {
        // Outputs played together: the keys and lamps to show are those of
        // the simulated port among them.
        if (const auto simulated = simulatedPart(chosen, defaultPath)) {
            chosen = *simulated;
        } else {
            Opened result;
            for (const std::string &part : combinedParts(chosen.path)) {
                if (part[0] == '/' && result.device.empty())
                    result.device = part;
            }
            result.error = "the port " + chosen.path + " has no simulated port";
            result.warnings = std::move(warnings);
            return result;
        }
    }
    if (chosen.kind == PortSetting::Kind::Device) {
        Opened result;
        result.device = chosen.path;
        result.error = "the port is the real device " + chosen.path + ", not a simulated port";
        result.warnings = std::move(warnings);
        return result;
    }
    Opened result = open(chosen.path, access);
    result.warnings = std::move(warnings);
    return result;
}

SimPort::SimPort(std::string path, int fd, Layout *layout, std::unique_ptr<MappingGuard> guard)
    : filePath(std::move(path)), fd(fd), layout(layout), guard(std::move(guard))
{
    // The layout is the file format that other processes read: keep it fixed.
    static_assert(offsetof(Layout, data) == 16, "register offsets");
    static_assert(offsetof(Layout, statusHolder) == 20, "status holder offset");
    static_assert(offsetof(Layout, writeCount) == 24, "write count offset");
    static_assert(offsetof(Layout, writerPid) == 40, "writer offset");
    static_assert(offsetof(Layout, ring) == 48, "ring offset");
    static_assert(sizeof(Layout) == 48 + 24 * simformat::ringEntries, "file size");
}

SimPort::~SimPort()
{
    guard.reset();
    munmap(layout, sizeof(Layout));
    ::close(fd);  // and with it the writer's lock, if this was the writer
}

bool SimPort::lost() const
{
    return guard->lost();
}

bool SimPort::claimWriter(std::string &holder)
{
    // An open-file-description lock: independent of the flock that guards
    // initialisation, held until this SimPort closes its descriptor, and let
    // go by the kernel when its process dies, however it dies.
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) {
        layout->writerPid.store(std::uint32_t(getpid()), std::memory_order_relaxed);
        return true;
    }
    const pid_t writer = pid_t(layout->writerPid.load(std::memory_order_relaxed));
    holder = writer > 0 && processExists(writer) ? describeProcess(writer) : "another program";
    return false;
}

std::optional<std::string> SimPort::playedBy(const std::string &path)
{
    const int rawFd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (rawFd < 0)
        return std::nullopt;
    FileDescriptor fd(rawFd);
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd.get(), F_OFD_GETLK, &lock) != 0 || lock.l_type == F_UNLCK)
        return std::nullopt;
    std::uint32_t writer = 0;
    if (pread(fd.get(), &writer, sizeof writer, offsetof(Layout, writerPid)) != sizeof writer || writer == 0
        || !processExists(pid_t(writer)))
        return std::string("another program");
    return describeProcess(pid_t(writer));
}

} // namespace dlportio
