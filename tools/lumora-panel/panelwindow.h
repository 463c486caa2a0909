#pragma once

// The front panel that a user would wire to the port, on the simulated port:
// eight lamps on the data lines, four indicator lamps on the control lines and
// the five keys on the status lines, held with the mouse or the keyboard.

#include "tools/lumora-panel/panelkeys.h"
#include "tools/lumora-panel/portlines.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>

class LampWidget;
class QLabel;
class QPushButton;

namespace dlportio {
class SimPort;
}

class PanelWindow : public QWidget
{
    Q_OBJECT

public:
    // A short pulse on an indicator line keeps its lamp lit this long after the
    // line fell, so that a one-tick (10 ms) flash is seen.
    static constexpr std::uint64_t indicatorHoldNs = 60'000'000;
    // A program counts as writing to the port while its last write is younger.
    static constexpr std::uint64_t writerActiveNs = 1'000'000'000;

    explicit PanelWindow(dlportio::SimPort &port, QWidget *parent = nullptr);
    ~PanelWindow() override;

    // Redraws at the display's pace from now on.
    void startRefresh();
    // One frame at nowNs (CLOCK_MONOTONIC, the clock of the port's write times):
    // follows the writes since the last frame and updates the lamps and the
    // port line.
    void poll(std::uint64_t nowNs);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    enum class HoldSource { Mouse, Keyboard };

    QWidget *buildLamps();
    QWidget *buildIndicators();
    QWidget *buildKeys();
    // A press or release of one of the panel's keyboard keys; false for other keys.
    bool followKeyboard(QKeyEvent *event, bool pressed);
    void setHeld(HoldSource source, PanelKey key, bool held);
    void releaseAllKeys();
    void applyHeldKeys();
    QString portLineText() const;

    dlportio::SimPort &port;
    PortLines lines;
    std::uint64_t writeCursor = 0;
    std::uint64_t lastPollNs = 0;
    bool writerSeen = false;  // what the port line says now

    HeldKeys heldByMouse;
    HeldKeys heldByKeyboard;
    HeldKeys heldOnPort;

    std::array<LampWidget *, dataLineCount> dataLamps{};
    std::array<LampWidget *, indicatorCount> indicatorLamps{};
    std::array<QPushButton *, panelKeyCount> keyButtons{};
    QLabel *portLine = nullptr;
    QTimer refreshTimer;
};
