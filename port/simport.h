#pragma once

// The simulated parallel port of our DLPortIO stand-in, and the C++ API that the
// tools, tests and benchmarks use to look at it and to press its keys.
//
// ---------------------------------------------------------------------------
// Which port libDLPortIO.so drives (decided once, at the first port access or
// the first DlPortDescribeState call, see dlportioinfo.h)
// ---------------------------------------------------------------------------
// A port setting is one of
//     sim                 the simulated port in its default file (below)
//     sim:/path/to/file   the simulated port in that file
//     /dev/parportN       a real port through Linux ppdev (any absolute path is
//                         taken as a ppdev device node)
//     artnet:HOST[:PORT][?universe=U&channel=C&level=L&indicators=1]
//                         Art-Net: an ArtDmx packet to HOST, an IPv4 address
//                         (unicast, or a broadcast address such as
//                         2.255.255.255); PORT 6454; U the 15-bit Port-Address,
//                         0 by default
//     sacn:HOST[:PORT][?universe=U&channel=C&level=L&priority=P&indicators=1]
//     sacn:multicast[:PORT][?...]
//                         sACN (E1.31): a data packet to HOST or to the
//                         universe's group 239.255.(U>>8).(U&255); PORT 5568;
//                         U 1..63999, 1 by default; priority P 0..200, 100 by
//                         default; the CID is the sacn-cid= line of the
//                         configuration file below, which the library appends
//                         the first time
//     dmxusb:/dev/ttyUSBn[?channel=C&level=L&indicators=1]
//                         an FTDI USB-DMX interface ("Open DMX") through the
//                         kernel's serial driver: 250000 baud 8N2, break and
//                         mark after break, start code 0 and 512 slots, about
//                         40 frames a second from a thread of the library
//     OUTPUT+OUTPUT...    several of the above at once, each at most once,
//                         e.g. sim+artnet:10.0.0.50?universe=3; every write
//                         goes to each; the status register (the keys) is read
//                         from the first output that has keys (sim, a parallel
//                         port); outputs without keys read 127 (no key)
// For the DMX outputs, lamp i (data bit i-1) is channel C+i-1 (C 1..505, 1 by
// default); a lit lamp sends level L (1..255, 255 by default), a dark one 0;
// indicators=1 also sends the four indicator lines at their connector levels
// (high: L) on C+8..C+11 (then C 1..501). Data and control read back what was
// written. A network frame goes out from within the data write (a
// non-blocking send) and again at least once a second while nothing changes;
// sACN streams end with three Stream_Terminated packets at exit. A fault (a
// network down, an unplugged interface) is said on standard error once when
// it starts and once when it is over; sending resumes by itself. A host where
// nothing listens is said the same way, but its frames all go out: the
// kernel's refusal of one fails the next send, which goes out again at once.
// The first of these that gives a setting wins:
//   1. the environment variable DLPORTIO_PORT (empty counts as unset);
//   2. the configuration file $XDG_CONFIG_HOME/DLPortIO/port.conf (or
//      ~/.config/DLPortIO/port.conf): lines "port=SETTING", blanks around the
//      key and value allowed, '#' starts a comment line, and a '#' after a
//      blank ends the line ("port = /dev/parport0  # my LPT1"); the last
//      port= wins, other keys are ignored. A file that is not a regular file
//      (a FIFO, a directory) or cannot be read counts as none, said in one
//      line. DlPortStoreChoice writes it (see configfile.h);
//   3. automatic: the first parallel port (lowest N) that this process can
//      open, lock and claim now;
//   4. sim.
// A setting that is none of the forms above, or a malformed one (a universe out
// of range, an unknown option), is reported on standard error in one line that
// says what is wrong and the valid form, and the next source is asked.
//
// A real port is never waited for. Before claiming /dev/parportN the library
// takes a non-blocking flock on the device node, so that a second process
// using this library is refused at once, and it reads who holds the port now
// from /proc/sys/dev/parport/parportN/devices/active ("none" when free): the
// printer driver lp or another ppdev program. A port that is held is refused
// at once, naming the holder. (A holder that takes the port in the few
// microseconds between that look and the claim is still waited for: ppdev
// has no claim that fails instead of waiting, and its exclusive mode would
// refuse the port whenever lp is merely loaded.)
//
// (For the library's tests, DLPORTIO_TEST_DEV_DIR and DLPORTIO_TEST_PROC_DIR
// stand in for /dev and /proc: see hostsystem.h.)
//
// When the port that DLPORTIO_PORT or the configuration file names cannot be
// used (no such device, no permission, no ppdev module, held by another,
// an unusable simulated-port file), one line on standard error says why and
// how to fix it, DlPortDescribeState reports it, and until the program is
// started again every write is dropped and every read answers 255, except the
// status register, which reads 127 (no key pressed). When the automatic
// choice finds a parallel port that it cannot use, it says so in one line
// naming the device and the fix, and plays the simulated port instead
// (DlPortDescribeState: fallback=1).
//
// The default simulated-port file is $XDG_RUNTIME_DIR/DLPortIO.sim, or
// /tmp/DLPortIO-<uid>.sim when XDG_RUNTIME_DIR is unset. A new file is created
// with mode 0600 and its space is reserved at once (posix_fallocate): a file
// that a full file system cannot hold is reported as unusable instead of
// ending the process at its first write. A file is only used if it is a
// regular file (not followed through a symbolic link), owned by the user, not
// writable by group or others, and either empty (then it is initialised) or a
// simulated-port file of this exact format. The tools that only look at the
// port (lumora-port show, log, watch) never create or initialise a file: a
// missing or empty one is "no simulated port there".
//
// One program plays a simulated port at a time: the library holds an
// open-file-description lock (F_OFD_SETLK) on the whole file while it plays,
// and a second library user on the same file is refused, naming the first.
// The tools that look and press (lumora-port, lumora-panel) take no such lock.
// A file cut short while it is mapped (truncate, a full tmpfs) ends that
// process's use of it with a message, never with SIGBUS (mappingguard.h).
//
// ---------------------------------------------------------------------------
// The simulated-port file (version 1, native byte order, 98,352 bytes)
// ---------------------------------------------------------------------------
// Every field is a lock-free std::atomic, so processes that map the file share
// it without locks.
//   offset  size  field
//        0     4  magic 0x4D49534C ("LSIM" in little-endian), stored last when
//                 the file is initialised
//        4     4  version (1)
//        8     4  ring capacity in entries (4096)
//       12     4  entry size in bytes (24)
//       16     1  data register (888), initially 0
//       17     1  status register (889), initially 127: no key pressed
//       18     1  control register (890), initially 11: all four indicator
//                 lines low
//       19     1  (unused, 0)
//       20     4  status holder: the process id of the tool that set the
//                 status register to a key, 0 when none is held. A key whose
//                 holder no longer exists reads as released (127). Files
//                 written before this field existed hold 0 there: their keys
//                 read as they are.
//       24     8  write count: the number of register writes ever made through
//                 the library; write n (counting from 0) lives in ring entry
//                 n % capacity
//       32     8  time of the last register write, CLOCK_MONOTONIC in ns (0 =
//                 none yet)
//       40     4  the process id of the library user that plays the port
//                 (for messages only: the file lock is what counts), 0 = none
//                 yet
//       44     4  (unused, 0)
//       48  24*4096 the ring of register writes, each entry:
//                 +0  8  sequence: n + 1 once write n is complete in this
//                        entry, 0 while a writer is filling it
//                 +8  8  time of the write, CLOCK_MONOTONIC in ns
//                 +16 4  address (888, 889 or 890)
//                 +20 4  value (0 to 255)
// The registers hold PC register values: status bit 7 (Busy) and control bits
// 0, 1 and 3 (Strobe, Auto-feed, Select-in) are inverted at the connector, as
// on the real hardware. Writes to the status register are recorded in the ring
// but change nothing (the status lines are inputs); reads and writes of other
// addresses never touch the file.
//
// A write through the library stores the register, claims the next write
// number with fetch_add on the write count, sets the entry's sequence to 0,
// fills the entry and publishes it by storing n + 1 in its sequence (release).
// A reader of write n accepts the entry only if its sequence reads n + 1 both
// before and after it copied the fields; a larger sequence means the ring has
// come round and write n is lost. A writer that dies while filling an entry
// holds readers back at that entry until the ring comes round to it.
//
// A new file is initialised under flock(LOCK_EX), so two processes that open
// it at once do not both initialise it; a file of the full size whose magic is
// still 0 is a creator that died half-way, and is initialised again. Every
// opener takes that flock, and waits for it only as long as an initialisation
// takes (a quarter of a second at most): a file that another process keeps
// locked is refused at once, naming that process (reason held-by).

#include "port/output.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dlportio {

class MappingGuard;

constexpr unsigned long dataAddress = 888;
constexpr unsigned long statusAddress = 889;
constexpr unsigned long controlAddress = 890;
// The status byte with no front-panel key pressed.
constexpr unsigned char statusNoKey = 127;

// What a port that cannot be reached reads: 255, as an empty I/O address does,
// except on the status register. There 255 is the code of the effect key, and a
// missing port would look like that key held down for good: the engine would
// step through the effects and toggle random effect on its own. It reads as no
// key pressed instead.
constexpr unsigned char unreachableRead(unsigned long address)
{
    return address == statusAddress ? statusNoKey : 255;
}

// How the lamps and keys of a front panel are wired to the port, for the tools
// that play that panel.
//
// The four indicator lines on the control register, in the order of their lamps.
enum class IndicatorLine { Reverse, RandomEffect, SyncPulse, Synchro };
constexpr int indicatorLineCount = 4;
// The level at the line's connector pin: reverse is control bit 0, random
// effect bit 1, sync pulse bit 2, synchro bit 3; the port inverts bits 0, 1 and
// 3 between register and pin.
bool indicatorPinHigh(IndicatorLine line, unsigned char control);

// The five front-panel keys on the status lines.
enum class FrontPanelKey { Reverse, DelayUp, DelayReset, Sync, Effect };
constexpr int frontPanelKeyCount = 5;
// Which keys are held, bit i for FrontPanelKey i.
using HeldKeys = std::bitset<frontPanelKeyCount>;
// What the status register reads while exactly these keys are held: every line
// is pulled up (127 with no key), a key pulls its line to ground. Four keys sit
// on lines that read as they are (reverse on Ack, bit 6; delay-up on Paper-out,
// bit 5; delay-reset on Select, bit 4; sync on Error, bit 3): a held key clears
// its bit. The effect key sits on Busy, which the port inverts, so holding it
// sets bit 7.
unsigned char statusWithKeysHeld(const HeldKeys &held);
unsigned char statusWithKeyHeld(FrontPanelKey key);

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

    static std::uint32_t ringCapacity();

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
