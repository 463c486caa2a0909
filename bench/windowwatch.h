#pragma once

// When a program's first window appears, seen from outside: an X client of its
// own watches the root window of a display (SubstructureNotify) and notes the
// moment each top-level window is mapped, with the _NET_WM_PID of its owner.
// Without a window manager a top-level window is a child of the root, so the
// map request of the program itself is what the server reports.

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct xcb_connection_t;

class WindowWatch
{
public:
    WindowWatch() = default;
    ~WindowWatch();
    WindowWatch(const WindowWatch &) = delete;
    WindowWatch &operator=(const WindowWatch &) = delete;

    // Connects to display and starts watching; empty when it watches, else why
    // not. Before it returns it maps a window of its own and times how long
    // the server's notice of that takes to arrive (ownRoundTripMs): the watch
    // is late by at most that.
    QString start(const QString &display);
    double ownRoundTripMs() const { return roundTripMs; }

    // The CLOCK_MONOTONIC time (ns) at which the first top-level window of
    // process pid was mapped, waiting up to timeoutMs for it; -1 when none was.
    std::int64_t firstMapOf(std::int64_t pid, int timeoutMs);

private:
    struct Map
    {
        std::int64_t timeNs;
        std::uint32_t pid;
    };
    void watch();

    xcb_connection_t *connection = nullptr;
    std::uint32_t root = 0;
    std::uint32_t pidAtom = 0;
    std::uint32_t ownWindow = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;
    std::mutex mutex;
    std::vector<Map> maps;
    std::atomic<std::int64_t> ownMapNs{-1};
    double roundTripMs = -1;
};
