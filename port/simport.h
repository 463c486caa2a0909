#pragma once

// The simulated parallel port of our DLPortIO stand-in, and the C++ API that the
// tools, tests and benchmarks use to look at it and to press its keys. What the
// library does with it, and when it refuses a file: dlportioinfo.h; the file's
// format: simlayout.h. Opening the file (simport.cpp) and its registers, keys
// and ring of writes (simregisters.cpp) live apart.

#include "port/output.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dlportio {

class MappingGuard;

// The five front-panel keys, held together: bit i for FrontPanelKey i
// (wiring/portwiring.h).
using HeldKeys = std::bitset<frontPanelKeyCount>;
// What the status register reads while exactly these keys are held: every line
// is pulled up, a key pulls its line to ground.
unsigned char statusWithKeysHeld(const HeldKeys &held);

// Nanoseconds on CLOCK_MONOTONIC, the clock of the ring's timestamps.
std::uint64_t monotonicNowNs();

// One register write recorded in the ring.
struct RegisterWrite
{
    std::uint64_t number;   // write number, counting from 0 for the file
    std::uint64_t timeNs;   // CLOCK_MONOTONIC
    unsigned long address;
    unsigned char value;
};

struct RegisterWrites
{
    std::vector<RegisterWrite> writes;  // oldest first
    std::uint64_t lost = 0;             // writes overwritten before they were read
};

class SimPort
{
public:
    struct Opened;
    enum class Access {
        CreateIfMissing,  // the library, and the tools that press keys
        ExistingOnly,     // the tools that only look: a missing or empty file is no port
    };

    // Maps the simulated-port file at path, creating and initialising it when
    // it does not exist (CreateIfMissing).
    static Opened open(const std::string &path, Access access = Access::CreateIfMissing);
    // Maps the simulated port named by a port setting ("sim" or "sim:/path"),
    // or, for an empty setting, the port that the library would choose. A real
    // device is refused: Opened::device names it.
    static Opened openSetting(const std::string &setting, Access access = Access::CreateIfMissing);

    ~SimPort();
    SimPort(const SimPort &) = delete;
    SimPort &operator=(const SimPort &) = delete;

    const std::string &path() const { return filePath; }

    // Makes this the one program that plays the port (see the lock above);
    // false, with who plays it in holder, when another one does.
    bool claimWriter(std::string &holder);
    // Who plays the simulated port in this file now, if anybody: a look that
    // changes nothing.
    static std::optional<std::string> playedBy(const std::string &path);
    // Whether the file was cut short under this mapping: from then on the
    // registers read as an unreachable port and writes go nowhere.
    bool lost() const;

    unsigned char data() const;
    // No key pressed when the key's holder no longer exists.
    unsigned char status() const;
    unsigned char control() const;
    // Sets the status register as the front-panel keys would, recording this
    // process as their holder (not recorded in the ring: only the library's
    // writes are).
    void setStatus(unsigned char value);
    // Lets go of the keys if this process holds them, and leaves another's
    // keys alone: for exits that cannot know what is held.
    void releaseHeldKeys();

    // What the library does: read a register (255 elsewhere) and write one,
    // recording the write in the ring (other addresses are ignored).
    unsigned char read(unsigned long address) const;
    void write(unsigned long address, unsigned char value);

    // The write number that the next write will get: a cursor that starts
    // reading from now on.
    std::uint64_t writeCount() const;
    // Copies the writes from cursor on (at most maxWrites) and advances cursor
    // past what was read or lost. An entry still being filled ends the read;
    // the next call picks it up.
    RegisterWrites readWrites(std::uint64_t &cursor, std::size_t maxWrites = 4096) const;
    // CLOCK_MONOTONIC time of the last write through the library, if any.
    std::optional<std::uint64_t> lastWriteNs() const;

private:
    struct Layout;
    SimPort(std::string path, int fd, Layout *layout, std::unique_ptr<MappingGuard> guard);

    std::string filePath;
    int fd;
    Layout *layout;
    std::unique_ptr<MappingGuard> guard;
};

struct SimPort::Opened
{
    std::unique_ptr<SimPort> port;  // null when the port could not be used
    std::string error;              // why, one line, when port is null
    std::string reason;             // and its reason code (dlportioinfo.h)
    ProblemArguments arguments;     // with the code's arguments
    bool missing = false;           // ExistingOnly found no simulated port there
    std::string device;             // the real device the setting chose, if any
    std::vector<std::string> warnings;  // settings passed over on the way, one line each
};

} // namespace dlportio
