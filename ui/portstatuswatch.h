#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

struct PortLibraryState;

// Keeps the window's port note in step with what the driver library says: at
// the start, and every second after while the port plays, since a port can be
// lost while the program runs (its simulated-port file cut short). Once the
// port is lost nothing brings it back before a restart, so the watch stops.
class PortStatusWatch : public QObject
{
    Q_OBJECT

public:
    using AskState = std::function<std::optional<PortLibraryState>()>;
    using ShowNote = std::function<void(const QString &note)>;

    static constexpr int intervalMs = 1000;

    PortStatusWatch(AskState ask, ShowNote show, QObject *parent = nullptr);

    // Asks now; starts or stops the timer as the answer says.
    void check();
    bool isWatching() const { return timer.isActive(); }

private:
    AskState ask;
    ShowNote show;
    QTimer timer;
};
