#include "app/displayreach.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef LUMORA_XCB
#include <xcb/xcb.h>
#endif

namespace {

#ifdef LUMORA_XCB
std::string xcbProblem(int error)
{
    switch (error) {
    case 0:
        return {};
    case XCB_CONN_CLOSED_PARSE_ERR:
        return "not a display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return "the X server has no such screen";
    case XCB_CONN_ERROR:
        // No socket, a refused connection, a closed one (a forwarding whose
        // other end is gone) or a refused authorisation: libxcb tells them
        // apart no further.
        return "no X server answers there";
    default:
        return "the connection failed (libxcb error " + std::to_string(error) + ")";
    }
}
#endif

} // namespace

XDisplayConnection::XDisplayConnection(const char *name)
{
#ifdef LUMORA_XCB
    xcb_connection_t *opened = xcb_connect(name, nullptr);
    connection = opened;
    why = xcbProblem(xcb_connection_has_error(opened));
#else
    (void)name;
#endif
}

XDisplayConnection::~XDisplayConnection()
{
    release();
}

void XDisplayConnection::release()
{
#ifdef LUMORA_XCB
    // An error connection is freed the same way.
    if (connection)
        xcb_disconnect(static_cast<xcb_connection_t *>(connection));
#endif
    connection = nullptr;
}

std::string waylandDisplayProblem(const char *name, const char *runtimeDir)
{
    std::string path = name;
    if (path.front() != '/') {
        if (!runtimeDir || !*runtimeDir)
            return "XDG_RUNTIME_DIR, where its socket would be, is unset";
        path = std::string(runtimeDir) + '/' + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return path + ": the path is too long for a socket";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0)
        return std::string("no socket: ") + std::strerror(errno);
    const int connected = ::connect(socketFd, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
    const int connectError = errno;
    ::close(socketFd);
    if (connected != 0)
        return path + ": " + std::strerror(connectError);
    return {};
}
