#pragma once

// A shared file mapping survives its file being cut short by someone else.
//
// Touching a page of a MAP_SHARED mapping that lies beyond the end of its file
// raises SIGBUS, which would kill whatever process happened to touch it: the
// program's engine thread, a tool showing the port. A guarded mapping is
// watched by one process-wide SIGBUS handler instead: a fault inside it puts
// private zero pages over the whole mapping, marks it lost and lets the faulting
// access finish on them. The owner asks lost() after its accesses and stops
// trusting what it read. Faults anywhere else go on to the handler that was
// there before (or kill the process as SIGBUS would have).

#include <cstddef>

namespace dlportio {

class MappingGuard
{
public:
    // Watches [start, start + length). Without a free slot (more than a few
    // dozen mappings at once) the mapping is simply not guarded.
    MappingGuard(void *start, std::size_t length);
    // Stops watching; call before unmapping.
    ~MappingGuard();
    MappingGuard(const MappingGuard &) = delete;
    MappingGuard &operator=(const MappingGuard &) = delete;

    // Whether the file was found cut short and the mapping replaced.
    bool lost() const;

private:
    int slot = -1;
};

} // namespace dlportio
