#include "port/simport.h"

#include "port/drivers.h"
#include "port/hostsystem.h"
#include "port/mappingguard.h"
#include "port/portchoice.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dlportio {

namespace {

constexpr std::uint32_t fileMagic = 0x4D49534C;  // "LSIM" in little-endian
constexpr std::uint32_t fileVersion = 1;
constexpr std::uint32_t ringEntries = 4096;
constexpr unsigned char initialControl = 11;  // all four indicator lines low

struct RingEntry
{
    std::atomic<std::uint64_t> sequence;  // n + 1 once write n is complete, 0 while filling
    std::atomic<std::uint64_t> timeNs;
    std::atomic<std::uint32_t> address;
    std::atomic<std::uint32_t> value;
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "shared memory needs lock-free atomics");
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "shared memory needs lock-free atomics");
static_assert(std::atomic<std::uint8_t>::is_always_lock_free, "shared memory needs lock-free atomics");
static_assert(sizeof(RingEntry) == 24, "ring entry layout");

std::string systemError(const std::string &what, int error)
{
    return what + ": " + std::strerror(error);
}

} // namespace

// The file's layout; the header comment in simport.h is its description.
struct SimPort::Layout
{
    std::atomic<std::uint32_t> magic;
    std::atomic<std::uint32_t> version;
    std::atomic<std::uint32_t> capacity;
    std::atomic<std::uint32_t> entrySize;
    std::atomic<std::uint8_t> data;
    std::atomic<std::uint8_t> status;
    std::atomic<std::uint8_t> control;
    std::atomic<std::uint8_t> unused1;
    std::atomic<std::uint32_t> statusHolder;
    std::atomic<std::uint64_t> writeCount;
    std::atomic<std::uint64_t> lastWriteNs;
    std::atomic<std::uint32_t> writerPid;
    std::atomic<std::uint32_t> unused2;
    RingEntry ring[ringEntries];

    bool isInitialised() const
    {
        return magic.load(std::memory_order_acquire) == fileMagic
            && version.load(std::memory_order_relaxed) == fileVersion
            && capacity.load(std::memory_order_relaxed) == ringEntries
            && entrySize.load(std::memory_order_relaxed) == sizeof(RingEntry);
    }

    // Only under the file lock, on a file that nobody uses yet.
    void initialise()
    {
        version.store(fileVersion, std::memory_order_relaxed);
        capacity.store(ringEntries, std::memory_order_relaxed);
        entrySize.store(sizeof(RingEntry), std::memory_order_relaxed);
        data.store(0, std::memory_order_relaxed);
        status.store(statusNoKey, std::memory_order_relaxed);
        control.store(initialControl, std::memory_order_relaxed);
        statusHolder.store(0, std::memory_order_relaxed);
        writeCount.store(0, std::memory_order_relaxed);
        lastWriteNs.store(0, std::memory_order_relaxed);
        writerPid.store(0, std::memory_order_relaxed);
        for (RingEntry &entry : ring)
            entry.sequence.store(0, std::memory_order_relaxed);
        magic.store(fileMagic, std::memory_order_release);
    }
};

std::uint64_t monotonicNowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1000000000u + std::uint64_t(now.tv_nsec);
}

namespace {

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
    static_assert(sizeof(Layout) == 48 + 24 * ringEntries, "file size");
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

unsigned char SimPort::data() const { return layout->data.load(std::memory_order_relaxed); }
unsigned char SimPort::control() const { return layout->control.load(std::memory_order_relaxed); }

unsigned char SimPort::status() const
{
    const unsigned char value = layout->status.load(std::memory_order_acquire);
    if (value == statusNoKey)
        return value;
    // A key held by a process that has gone (killed, or its display lost
    // before it could let go) is a key that nobody holds. The file keeps the
    // byte: clearing it here could wipe a press that a live tool makes at the
    // same moment.
    const pid_t holder = pid_t(layout->statusHolder.load(std::memory_order_acquire));
    if ((holder > 0 && !processExists(holder)) || lost())
        return statusNoKey;
    return value;
}

void SimPort::setStatus(unsigned char value)
{
    // The holder first, so that a reader who sees the key sees who holds it.
    layout->statusHolder.store(value == statusNoKey ? 0 : std::uint32_t(getpid()), std::memory_order_release);
    layout->status.store(value, std::memory_order_release);
}

void SimPort::releaseHeldKeys()
{
    std::uint32_t mine = std::uint32_t(getpid());
    if (layout->statusHolder.compare_exchange_strong(mine, 0, std::memory_order_acq_rel))
        layout->status.store(statusNoKey, std::memory_order_release);
}

unsigned char SimPort::read(unsigned long address) const
{
    unsigned char value = 255;
    switch (address) {
    case dataAddress: value = data(); break;
    case statusAddress: value = status(); break;
    case controlAddress: value = control(); break;
    default: return 255;
    }
    // What a cut-short file read is zero pages, not the port.
    return lost() ? unreachableRead(address) : value;
}

void SimPort::write(unsigned long address, unsigned char value)
{
    switch (address) {
    case dataAddress: layout->data.store(value, std::memory_order_relaxed); break;
    case statusAddress: break;  // the status lines are inputs
    case controlAddress: layout->control.store(value, std::memory_order_relaxed); break;
    default: return;
    }

    const std::uint64_t timeNs = monotonicNowNs();
    const std::uint64_t number = layout->writeCount.fetch_add(1, std::memory_order_relaxed);
    RingEntry &entry = layout->ring[number % ringEntries];
    entry.sequence.store(0, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    entry.timeNs.store(timeNs, std::memory_order_relaxed);
    entry.address.store(std::uint32_t(address), std::memory_order_relaxed);
    entry.value.store(value, std::memory_order_relaxed);
    entry.sequence.store(number + 1, std::memory_order_release);
    layout->lastWriteNs.store(timeNs, std::memory_order_relaxed);
}

std::uint64_t SimPort::writeCount() const
{
    return layout->writeCount.load(std::memory_order_acquire);
}

RegisterWrites SimPort::readWrites(std::uint64_t &cursor, std::size_t maxWrites) const
{
    RegisterWrites result;
    const std::uint64_t end = writeCount();
    if (cursor > end)
        cursor = end;  // a cursor from another file, or from before a new start
    if (end - cursor > ringEntries) {
        result.lost += end - ringEntries - cursor;
        cursor = end - ringEntries;
    }
    while (cursor < end && result.writes.size() < maxWrites) {
        const RingEntry &entry = layout->ring[cursor % ringEntries];
        const std::uint64_t before = entry.sequence.load(std::memory_order_acquire);
        RegisterWrite write{cursor,
                            entry.timeNs.load(std::memory_order_relaxed),
                            entry.address.load(std::memory_order_relaxed),
                            static_cast<unsigned char>(entry.value.load(std::memory_order_relaxed))};
        std::atomic_thread_fence(std::memory_order_acquire);
        const std::uint64_t after = entry.sequence.load(std::memory_order_relaxed);

        if (before == cursor + 1 && after == before) {
            result.writes.push_back(write);
        } else if (before > cursor + 1 || after > cursor + 1) {
            ++result.lost;  // the ring came round while we were behind
        } else {
            break;  // still being filled: read it next time
        }
        ++cursor;
    }
    return result;
}

std::optional<std::uint64_t> SimPort::lastWriteNs() const
{
    const std::uint64_t time = layout->lastWriteNs.load(std::memory_order_relaxed);
    if (time == 0)
        return std::nullopt;
    return time;
}

std::uint32_t SimPort::ringCapacity()
{
    return ringEntries;
}

bool indicatorPinHigh(IndicatorLine line, unsigned char control)
{
    const unsigned char bit = 1u << static_cast<int>(line);
    const bool invertedAtThePin = line != IndicatorLine::SyncPulse;
    return ((control & bit) != 0) != invertedAtThePin;
}

unsigned char statusWithKeysHeld(const HeldKeys &held)
{
    // The status bit of each key's line, in FrontPanelKey order.
    constexpr unsigned char keyLineBit[frontPanelKeyCount] = {64, 32, 16, 8, 128};
    unsigned char status = statusNoKey;
    for (int key = 0; key < frontPanelKeyCount; ++key) {
        if (!held[key])
            continue;
        if (key == static_cast<int>(FrontPanelKey::Effect))
            status |= keyLineBit[key];  // Busy reads inverted: low at the pin reads 1
        else
            status &= static_cast<unsigned char>(~keyLineBit[key]);
    }
    return status;
}

unsigned char statusWithKeyHeld(FrontPanelKey key)
{
    return statusWithKeysHeld(HeldKeys().set(static_cast<std::size_t>(key)));
}

} // namespace dlportio
