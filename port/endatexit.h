#pragma once

// The library's one registry of what must end when the process exits: the
// outputs that send from a thread of their own or keep a stream alive (the
// network DMX outputs, the USB-DMX senders). The library is never unloaded and
// its outputs live until the process ends, so their last words (an sACN
// stream's terminated packets, a USB-DMX frame sent to its end) are said from
// one atexit hook, in the order the outputs were registered.

#include <chrono>

namespace dlportio {

class EndedAtExit
{
public:
    // Ends what the output sends. Exit must not wait for hardware: where this
    // waits, it waits until the deadline at most, which every output ended at
    // this exit shares.
    virtual void endAtExit(std::chrono::steady_clock::time_point deadline) = 0;

protected:
    ~EndedAtExit() = default;
};

// Ends the output at exit; the first call hooks the registry into the
// process's exit. Once the exit has begun, an output is no longer taken.
void registerEndAtExit(EndedAtExit *output);
// Takes the output out again: one closed before the exit. Waits while the exit
// is ending it, so that it is not torn down under the exit's hands.
void unregisterEndAtExit(EndedAtExit *output);

} // namespace dlportio
