#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

struct PortLibraryState;

// Keeps the window in step with what the driver library says of its port: at
// the start, and every second after while the port plays, since a port can be
// lost while the program runs (its simulated-port file cut short). Once the
// port is lost nothing brings it back before a restart, so the watch stops.
class PortStatusWatch : public QObject
{
    Q_OBJECT

public:
    using AskState = std::function<std::optional<PortLibraryState>()>;
    using ShowState = std::function<void(const PortLibraryState &state)>;

    static constexpr int intervalMs = 1000;

    PortStatusWatch(AskState ask, ShowState show, QObject *parent = nullptr);

    // Asks now; starts or stops the timer as the answer says.
    void check();
    bool isWatching() const { return timer.isActive(); }

private:
    AskState ask;
    ShowState show;
    QTimer timer;
};
