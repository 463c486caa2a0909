#include "port/endatexit.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace dlportio {

namespace {

// How long the exit waits, all told, for outputs that must wait for their
// device (a wedged USB-DMX interface is left behind after this).
constexpr std::chrono::milliseconds exitDeadline(250);

// Never destroyed: the outputs it names live until the process ends.
struct Registry
{
    std::mutex lock;
    std::vector<EndedAtExit *> outputs;
    bool hooked = false;
    bool exiting = false;
    pid_t owner = 0;  // a forked child must not end what its parent sends
};

Registry &registry()
{
    static Registry *const shared = new Registry;
    return *shared;
}

void endOutputsAtExit()
{
    Registry &shared = registry();
    std::lock_guard<std::mutex> hold(shared.lock);
    if (shared.owner != getpid())
        return;
    shared.exiting = true;
    const auto deadline = std::chrono::steady_clock::now() + exitDeadline;
    for (EndedAtExit *output : shared.outputs)
        output->endAtExit(deadline);
}

} // namespace

void registerEndAtExit(EndedAtExit *output)
{
    Registry &shared = registry();
    std::lock_guard<std::mutex> hold(shared.lock);
    if (shared.exiting)
        return;
    if (!shared.hooked) {
        shared.hooked = true;
        shared.owner = getpid();
        std::atexit(endOutputsAtExit);
    }
    shared.outputs.push_back(output);
}

void unregisterEndAtExit(EndedAtExit *output)
{
    Registry &shared = registry();
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.outputs.erase(std::remove(shared.outputs.begin(), shared.outputs.end(), output), shared.outputs.end());
}

} // namespace dlportio
