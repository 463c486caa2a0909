#pragma once

#include <string>

// Whether a display that the environment names answers, asked as the
// libraries that Qt's platform plugins use would ask. Each answer is empty
// when the display answers, else why not, in a few words for a line on
// standard error.

// A connection to an X display (a name as in DISPLAY: ":0", "localhost:10.0")
// through libxcb, with the authorisation that Qt's own connection would use.
// It is held until release(): an X server that loses its last client resets
// itself (Xvfb, a bare Xorg started by hand), and refuses connections while it
// does, so that Qt's own connection, made right after, would fail. Released
// once Qt has connected, it costs the server nothing.
class XDisplayConnection
{
public:
    explicit XDisplayConnection(const char *name);
    ~XDisplayConnection();
    XDisplayConnection(const XDisplayConnection &) = delete;
    XDisplayConnection &operator=(const XDisplayConnection &) = delete;

    const std::string &problem() const { return why; }
    void release();

private:
    void *connection = nullptr;
    std::string why;
};

// A Wayland display as in WAYLAND_DISPLAY (not empty): a socket path, or a
// name in runtimeDir (XDG_RUNTIME_DIR), as libwayland finds it; a connection
// to the socket, closed again at once (a compositor does not reset).
std::string waylandDisplayProblem(const char *name, const char *runtimeDir);
