#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <semaphore.h>
#include <thread>

// Where the engine reports each random change of effect: the line
// "rec=<counter> efect=<effect> " (no line break).
class ChangeLines
{
public:
    virtual ~ChangeLines() = default;
    // Called by the engine thread at a random change. Must never wait, lock or
    // allocate: the lamps' timing may not depend on who reads the lines.
    virtual void post(int counter, int effect) noexcept = 0;
};

// The text of one line, written into buffer (always terminated); answers its
// length without the terminator.
std::size_t formatChangeLine(char *buffer, std::size_t size, int counter, int effect);

// Hands the lines to a thread of its own that writes them to a file
// descriptor. A terminal paused with Ctrl+S, or a pipe nobody reads, stops only
// that thread: the engine puts each change into a fixed ring and goes on. When
// the ring is full the change is not written, only counted, and once the
// output takes lines again one notice on noticeFd says how many were lost.
//
// One thread posts at a time. A write that fails for good (the reader closed
// its end) ends the output; the lines after it are counted as not written.
class ChangeLineWriter final : public ChangeLines
{
public:
    static constexpr std::size_t capacity = 256;

    ChangeLineWriter(int outputFd, int noticeFd);
    // Writes what the ring still holds, then ends the writer thread: the
    // output must take the lines by then, or have been closed by its reader.
    ~ChangeLineWriter() override;
    ChangeLineWriter(const ChangeLineWriter &) = delete;
    ChangeLineWriter &operator=(const ChangeLineWriter &) = delete;

    void post(int counter, int effect) noexcept override;

    // Changes that were not written, so far.
    std::uint64_t lost() const { return notWritten.load(std::memory_order_relaxed); }

private:
    struct Change
    {
        int counter;
        int effect;
    };

    void writeLoop();
    bool take(Change &change);
    bool writeAll(int fd, const char *text, std::size_t length);
    void reportLoss();

    const int outputFd;
    const int noticeFd;
    std::array<Change, capacity> ring{};
    std::atomic<std::uint64_t> posted{0};  // written by the posting thread only
    std::atomic<std::uint64_t> taken{0};   // written by the writer thread only
    std::atomic<std::uint64_t> notWritten{0};
    std::uint64_t reportedLoss = 0;
    bool outputBroken = false;
    bool closedReported = false;
    std::atomic<bool> stopping{false};
    sem_t waiting;
    std::thread writer;
};

// The lines on the process's standard output, losses noted on standard error.
// Made at the first call and kept for the life of the process: at exit its
// thread may still be stuck in a write that will never end, and nothing may
// wait for it.
ChangeLines &standardOutputChangeLines();
