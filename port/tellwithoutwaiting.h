#pragma once

#include <string>

namespace dlportio {

// Prints one line on standard error without making the caller (the program's
// engine thread, in the middle of a port access) wait for a terminal that is
// paused or a pipe that is full: at once when the stream takes it now, else
// from a thread of its own.
void tellWithoutWaiting(const std::string &line);

} // namespace dlportio
