#include "bench/windowwatch.h"

#include "bench/helperprocesses.h"

#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace {

// How often the watching thread looks whether it is to stop.
constexpr int stopCheckMs = 20;
constexpr int ownMapTimeoutMs = 10000;

template<typename T>
struct FreeReply
{
    explicit FreeReply(T *reply) : reply(reply) {}
    ~FreeReply() { std::free(reply); }
    FreeReply(const FreeReply &) = delete;
    FreeReply &operator=(const FreeReply &) = delete;
    T *reply;
};

std::uint32_t propertyPid(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t pidAtom)
{
    const FreeReply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!property.reply || property.reply->format != 32 || xcb_get_property_value_length(property.reply) < 4)
        return 0;
    return *static_cast<const std::uint32_t *>(xcb_get_property_value(property.reply));
}

}

WindowWatch::~WindowWatch()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
    if (connection)
        xcb_disconnect(connection);
}

QString WindowWatch::start(const QString &display)
{
    connection = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection))
        return QStringLiteral("the window watch cannot connect to X display %1").arg(display);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    root = screen->root;
    const char pidName[] = "_NET_WM_PID";
    const FreeReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(pidName)), pidName), nullptr));
    pidAtom = atom.reply ? atom.reply->atom : xcb_atom_t(XCB_ATOM_NONE);

    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    const FreeReply<xcb_generic_error_t> selectError(
        xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &events)));
    if (selectError.reply)
        return QStringLiteral("the window watch cannot watch the root window of %1").arg(display);

    // A window of the watch's own, mapped and timed: the same path through the
    // server as the program's first window, plus the request's way there.
    ownWindow = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, ownWindow, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_flush(connection);
    thread = std::thread(&WindowWatch::watch, this);
    const std::int64_t requestNs = monotonicNowNs();
    xcb_map_window(connection, ownWindow);
    xcb_flush(connection);
    QElapsedTimer waited;
    waited.start();
    while (ownMapNs.load() < 0 && !waited.hasExpired(ownMapTimeoutMs))
        QThread::usleep(200);
    if (ownMapNs.load() < 0)
        return QStringLiteral("the window watch saw no map of its own window on %1").arg(display);
    roundTripMs = (ownMapNs.load() - requestNs) / 1e6;
    xcb_destroy_window(connection, ownWindow);
    xcb_flush(connection);
    return QString();
}

void WindowWatch::watch()
{
    pollfd wait{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (!stopping && !xcb_connection_has_error(connection)) {
        poll(&wait, 1, stopCheckMs);
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const FreeReply<xcb_generic_event_t> owned(event);
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            // The moment first: the property is one more round trip.
            const std::int64_t nowNs = monotonicNowNs();
            const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
            if (map->window == ownWindow) {
                ownMapNs = nowNs;
                continue;
            }
            if (map->override_redirect)  // menus and tooltips, not a window of its own
                continue;
            const std::uint32_t pid = propertyPid(connection, map->window, pidAtom);
            const std::lock_guard<std::mutex> lock(mutex);
            maps.push_back({nowNs, pid});
        }
    }
}

std::int64_t WindowWatch::firstMapOf(std::int64_t pid, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            for (const Map &map : maps) {
                if (map.pid == std::uint32_t(pid))
                    return map.timeNs;
            }
        }
        if (waited.hasExpired(timeoutMs))
            return -1;
        QThread::msleep(2);
    }
}
