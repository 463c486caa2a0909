#include "engine/changelines.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

std::size_t formatChangeLine(char *buffer, std::size_t size, int counter, int effect)
{
    const int length = std::snprintf(buffer, size, "rec=%d efect=%d ", counter, effect);
    if (length < 0 || size == 0)
        return 0;
    return std::size_t(length) < size ? std::size_t(length) : size - 1;
}

ChangeLineWriter::ChangeLineWriter(int outputFd, int noticeFd) : outputFd(outputFd), noticeFd(noticeFd)
{
    sem_init(&waiting, 0, 0);
    writer = std::thread(&ChangeLineWriter::writeLoop, this);
}

ChangeLineWriter::~ChangeLineWriter()
{
    stopping.store(true, std::memory_order_release);
    sem_post(&waiting);
    writer.join();
    sem_destroy(&waiting);
}

// A full ring means the output has not taken a line for a long while: the
// change is counted instead of waited for.
void ChangeLineWriter::post(int counter, int effect) noexcept
{
    const std::uint64_t next = posted.load(std::memory_order_relaxed);
    if (next - taken.load(std::memory_order_acquire) >= capacity) {
        notWritten.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    ring[next % capacity] = {counter, effect};
    posted.store(next + 1, std::memory_order_release);
    // Lock-free in glibc: an atomic increment, and a wake-up only when the
    // writer sleeps.
    sem_post(&waiting);
}

bool ChangeLineWriter::take(Change &change)
{
    const std::uint64_t next = taken.load(std::memory_order_relaxed);
    if (next == posted.load(std::memory_order_acquire))
        return false;
    change = ring[next % capacity];
    taken.store(next + 1, std::memory_order_release);
    return true;
}

void ChangeLineWriter::writeLoop()
{
    // A reader that goes away must end the output, not the program: with
    // SIGPIPE blocked here, the write fails with EPIPE instead.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    for (;;) {
        while (sem_wait(&waiting) != 0 && errno == EINTR) {
        }
        Change change;
        while (take(change)) {
            char line[64];
            const std::size_t length = formatChangeLine(line, sizeof line, change.counter, change.effect);
            if (outputBroken || !writeAll(outputFd, line, length)) {
                outputBroken = true;
                notWritten.fetch_add(1, std::memory_order_relaxed);
            }
        }
        reportLoss();
        if (stopping.load(std::memory_order_acquire)
            && taken.load(std::memory_order_relaxed) == posted.load(std::memory_order_acquire))
            return;
    }
}

// Waits as long as the output needs: only this thread waits.
bool ChangeLineWriter::writeAll(int fd, const char *text, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written > 0) {
            text += written;
            length -= std::size_t(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone left the descriptor non-blocking: wait for room instead.
            pollfd room{fd, POLLOUT, 0};
            ::poll(&room, 1, -1);
            continue;
        }
        if (written < 0 && errno == EPIPE) {
            // Take the blocked SIGPIPE that the write raised, so it is not left pending.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            const timespec noWait{0, 0};
            sigtimedwait(&pipeSignal, nullptr, &noWait);
        }
        return false;
    }
    return true;
}

// Once per stretch of lost lines, after the lines that were kept. A closed
// output is told about once, not at every later change.
void ChangeLineWriter::reportLoss()
{
    const std::uint64_t lostNow = notWritten.load(std::memory_order_relaxed);
    if (lostNow == reportedLoss)
        return;
    const std::uint64_t lostSince = lostNow - reportedLoss;
    reportedLoss = lostNow;
    char notice[200];
    int length = 0;
    if (outputBroken) {
        if (closedReported)
            return;
        closedReported = true;
        length = std::snprintf(notice, sizeof notice,
                               "Lumora: the output was closed; random-change lines are no longer written\n");
    } else {
        length = std::snprintf(notice, sizeof notice,
                               "Lumora: %llu random-change line(s) not written: the output did not take them in time\n",
                               static_cast<unsigned long long>(lostSince));
    }
    if (length > 0)
        writeAll(noticeFd, notice, std::size_t(length) < sizeof notice ? std::size_t(length) : sizeof notice - 1);
}

ChangeLines &standardOutputChangeLines()
{
    // Never destroyed: see the header.
    static ChangeLineWriter *const lines = new ChangeLineWriter(STDOUT_FILENO, STDERR_FILENO);
    return *lines;
}
