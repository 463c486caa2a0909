#pragma once

// The library's configuration file (port.conf, see dlportioinfo.h) as each of its
// readers and writers takes it: the port choice, the sACN CID, the choice
// store. Read without ever waiting on it, and changed by one writer at a time.

#include <optional>
#include <string>

namespace dlportio {

struct ConfigText
{
    std::optional<std::string> text;  // the whole file; nothing when there is none or it was not read
    // Why a file that is there was not read, to follow "<path> is ": "a FIFO,
    // not a regular file", "unreadable (Permission denied)". Empty otherwise.
    std::string problem;
};

// Opened without blocking (a FIFO would hold the open until a writer comes,
// and with it the program's start) and read only when it is a regular file.
// A file that is not there is no problem.
ConfigText readConfigFile(const std::string &path);

// The file that a writer replaces: path itself, or the file that its
// symbolic links lead to (which need not exist yet), so that a port.conf
// kept as a link to a dotfiles folder stays a link.
std::string linkTarget(const std::string &path);

// Every directory up to and including directory; new ones private to the
// user, as the XDG rules ask. error: one line, why not.
bool makeDirectories(const std::string &directory, std::string &error);

// One writer of the configuration file at a time, across processes: the
// choice store's read-modify-write and the append of the sACN CID would
// otherwise lose each other's line. An flock on "<path>.lock" beside the
// file's own name (every writer comes through that name; a link's target
// folder is left alone), which its holder removes again, so that nothing is
// left beside port.conf. A holder that keeps it far longer than a writer
// needs is not waited for: the lock is then not held, and problem() names
// the holder.
class ConfigWriteLock
{
public:
    explicit ConfigWriteLock(const std::string &configPath);
    ~ConfigWriteLock();
    ConfigWriteLock(const ConfigWriteLock &) = delete;
    ConfigWriteLock &operator=(const ConfigWriteLock &) = delete;

    bool held() const { return fd >= 0; }
    // Why it is not held: one line.
    const std::string &problem() const { return why; }

private:
    std::string lockPath;
    int fd = -1;
    std::string why;
};

} // namespace dlportio
