#pragma once

#include <cstdint>
#include <functional>

struct SharedState;

// A front-panel key held from a page: stored in SharedState::heldKey, which
// the engine reads where it reads the port's status lines. One key at a time,
// as on the panel; a press from another page takes it over. The page repeats
// its press while the key is down; a key not heard of for leaseMs is let go,
// so that a phone that loses its network mid-press does not hold the key for
// good, and a key is let go at once when its page says so or goes.
class KeyHold
{
public:
    static constexpr std::int64_t leaseMs = 1000;
    using Clock = std::function<std::int64_t()>;

    KeyHold(SharedState &shared, Clock clock) : shared(shared), clock(std::move(clock)) {}

    // Holds the key (its status byte) for holder, or renews its hold.
    void press(const void *holder, unsigned char keyStatus);
    // Lets go of the key if holder holds it.
    void release(const void *holder);
    // Lets go of a key whose hold was not renewed in time.
    void expire();
    bool holds(const void *holder) const { return holder == currentHolder; }

private:
    SharedState &shared;
    Clock clock;
    const void *currentHolder = nullptr;
    unsigned char heldStatus = 0;
    std::int64_t renewedAtMs = 0;
};
