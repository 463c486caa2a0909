// The simulated port's registers, its front-panel keys and the ring of the
// library's register writes (the file's format: simlayout.h).

#include "port/simport.h"

#include "port/hostsystem.h"
#include "port/simlayout.h"

#include <atomic>
#include <ctime>
#include <unistd.h>

namespace dlportio {

std::uint64_t monotonicNowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1000000000u + std::uint64_t(now.tv_nsec);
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
    simformat::RingEntry &entry = layout->ring[number % simformat::ringEntries];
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
    if (end - cursor > simformat::ringEntries) {
        result.lost += end - simformat::ringEntries - cursor;
        cursor = end - simformat::ringEntries;
    }
    while (cursor < end && result.writes.size() < maxWrites) {
        const simformat::RingEntry &entry = layout->ring[cursor % simformat::ringEntries];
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

unsigned char statusWithKeysHeld(const HeldKeys &held)
{
    unsigned char status = statusNoKey;
    for (int index = 0; index < frontPanelKeyCount; ++index) {
        if (!held[index])
            continue;
        const auto key = static_cast<FrontPanelKey>(index);
        if (portwiring::keyInvertedAtPin(key))
            status |= portwiring::keyBit(key);  // low at the pin reads 1
        else
            status &= static_cast<unsigned char>(~portwiring::keyBit(key));
    }
    return status;
}

} // namespace dlportio
