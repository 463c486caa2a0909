#include "port/mappingguard.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>

namespace dlportio {

namespace {

// Read by the signal handler: lock-free atomics only, no allocation.
struct Slot
{
    std::atomic<bool> taken{false};
    std::atomic<std::uintptr_t> start{0};  // 0: nothing to watch
    std::atomic<std::size_t> length{0};
    std::atomic<bool> lost{false};
};

constexpr int slotCount = 64;
Slot slots[slotCount];
struct sigaction previousAction;
std::once_flag handlerInstalled;

static_assert(std::atomic<std::uintptr_t>::is_always_lock_free, "the signal handler needs lock-free atomics");
static_assert(std::atomic<std::size_t>::is_always_lock_free, "the signal handler needs lock-free atomics");

void passOn(int signalNumber, siginfo_t *info, void *context)
{
    if (previousAction.sa_flags & SA_SIGINFO) {
        if (previousAction.sa_sigaction) {
            previousAction.sa_sigaction(signalNumber, info, context);
            return;
        }
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signalNumber);
        return;
    }
    // What SIGBUS would have done without us: a fault happens again when the
    // handler returns and now kills; a SIGBUS sent by kill() is raised anew.
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
    if (info->si_code <= 0)
        raise(SIGBUS);
}

void onBusError(int signalNumber, siginfo_t *info, void *context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (info->si_code > 0) {
        for (Slot &slot : slots) {
            const std::uintptr_t start = slot.start.load(std::memory_order_acquire);
            const std::size_t length = slot.length.load(std::memory_order_relaxed);
            if (start == 0 || address < start || address - start >= length)
                continue;
            // The same range, now private zero pages: the access that faulted
            // completes, and nothing of this mapping faults again.
            void *replaced = mmap(reinterpret_cast<void *>(start), length, PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (replaced == MAP_FAILED)
                break;
            slot.lost.store(true, std::memory_order_release);
            return;
        }
    }
    passOn(signalNumber, info, context);
}

void installHandler()
{
    struct sigaction action{};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previousAction);
}

} // namespace

MappingGuard::MappingGuard(void *start, std::size_t length)
{
    std::call_once(handlerInstalled, installHandler);
    for (int i = 0; i < slotCount; ++i) {
        if (slots[i].taken.exchange(true, std::memory_order_acquire))
            continue;
        slots[i].length.store(length, std::memory_order_relaxed);
        slots[i].lost.store(false, std::memory_order_relaxed);
        // Published last: the handler reads the length only of a slot it sees started.
        slots[i].start.store(reinterpret_cast<std::uintptr_t>(start), std::memory_order_release);
        slot = i;
        return;
    }
}

MappingGuard::~MappingGuard()
{
    if (slot < 0)
        return;
    slots[slot].start.store(0, std::memory_order_release);
    slots[slot].taken.store(false, std::memory_order_release);
}

bool MappingGuard::lost() const
{
    std::atomic_signal_fence(std::memory_order_acquire);
    return slot >= 0 && slots[slot].lost.load(std::memory_order_acquire);
}

} // namespace dlportio
