#pragma once

// The simulated-port file: its format, shared by the library that plays the
// port and the tools that look at it and press its keys. Private to
// simport.cpp (opening) and simregisters.cpp (registers, keys, ring).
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
// The registers hold PC register values (wiring/portwiring.h): status bit 7
// (Busy) and control bits 0, 1 and 3 (Strobe, Auto-feed, Select-in) are
// inverted at the connector, as on the real hardware. Writes to the status
// register are recorded in the ring but change nothing (the status lines are
// inputs); reads and writes of other addresses never touch the file.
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

#include "port/simport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace dlportio {

namespace simformat {

constexpr std::uint32_t magic = 0x4D49534C;  // "LSIM" in little-endian
constexpr std::uint32_t version = 1;
constexpr std::uint32_t ringEntries = 4096;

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

} // namespace simformat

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
    simformat::RingEntry ring[simformat::ringEntries];

    bool isInitialised() const
    {
        return magic.load(std::memory_order_acquire) == simformat::magic
            && version.load(std::memory_order_relaxed) == simformat::version
            && capacity.load(std::memory_order_relaxed) == simformat::ringEntries
            && entrySize.load(std::memory_order_relaxed) == sizeof(simformat::RingEntry);
    }

    // Only under the file lock, on a file that nobody uses yet.
    void initialise()
    {
        version.store(simformat::version, std::memory_order_relaxed);
        capacity.store(simformat::ringEntries, std::memory_order_relaxed);
        entrySize.store(sizeof(simformat::RingEntry), std::memory_order_relaxed);
        data.store(0, std::memory_order_relaxed);
        status.store(statusNoKey, std::memory_order_relaxed);
        control.store(portwiring::controlAllIndicatorsLow, std::memory_order_relaxed);
        statusHolder.store(0, std::memory_order_relaxed);
        writeCount.store(0, std::memory_order_relaxed);
        lastWriteNs.store(0, std::memory_order_relaxed);
        writerPid.store(0, std::memory_order_relaxed);
        for (simformat::RingEntry &entry : ring)
            entry.sequence.store(0, std::memory_order_relaxed);
        magic.store(simformat::magic, std::memory_order_release);
    }
};

// Its offsets are checked where SimPort may name it (SimPort::SimPort).

} // namespace dlportio
