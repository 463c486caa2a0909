#pragma once

// What the library reads of the system around it: processes, and where the
// device nodes and the kernel's view of the parallel ports are.

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace dlportio {

// Whether a process with this id exists now (also one of another user).
bool processExists(pid_t pid);
// "lumora (pid 4711)", or "pid 4711" when its name cannot be read.
std::string describeProcess(pid_t pid);

// /dev, /proc and /sys. The library's tests point them at directories of
// their own through DLPORTIO_TEST_DEV_DIR, DLPORTIO_TEST_PROC_DIR and
// DLPORTIO_TEST_SYS_DIR (absolute paths), so that ports and interfaces that
// are missing, forbidden or held can be shown without the hardware.
std::string devDirectory();
std::string procDirectory();
std::string sysDirectory();

// The first line of a small file, without its line break; nothing when it
// cannot be read.
bool readFirstLine(const std::string &path, std::string &line);

// Writes all of text to fd with write(2), going on after a signal; false
// when it could not.
bool writeAll(int fd, const std::string &text);

// Who holds an flock on the file open at fd, from the kernel's table of locks
// (<proc>/locks): "lumora (pid 4711)"; empty when it cannot be told.
std::string flockHolder(int fd);

// Takes an exclusive flock on fd, waiting at most waitNs for a holder to let
// go. flock itself waits either for good or not at all, so it is tried again
// every few milliseconds; false when the holder kept it all that time.
bool lockExclusiveWithin(int fd, std::uint64_t waitNs);

} // namespace dlportio
