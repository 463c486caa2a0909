#include "port/tellwithoutwaiting.h"

#include "port/hostsystem.h"

#include <poll.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace dlportio {

void tellWithoutWaiting(const std::string &line)
{
    const std::string text = line + "\n";
    pollfd stream{STDERR_FILENO, POLLOUT, 0};
    // write(2), not stdio: another thread stuck in fprintf(stderr) holds the
    // stream's lock.
    if (poll(&stream, 1, 0) == 1 && (stream.revents & POLLOUT)) {
        writeAll(STDERR_FILENO, text);
        return;
    }
    try {
        std::thread([text] { writeAll(STDERR_FILENO, text); }).detach();
    } catch (const std::system_error &) {
        // No thread to spare: the line is lost, the port access is not held up.
    }
}

} // namespace dlportio
