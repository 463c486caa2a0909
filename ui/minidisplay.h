#pragma once

#include <QtGlobal>

#include <array>

class CachedLcdNumber;
class LevelBar;
class QToolBar;

// The mini display inside the main window's toolbar: a counter, the step
// flash and a lamp per data bit. The toolbar owns the widgets; the window's
// 20 ms status refresh sets them. GUI thread only.
class MiniDisplay
{
public:
    // Builds the widgets into toolbar, in this order: the counter, a
    // separator, the step flash, a separator, the lamps from bit 0 to bit 7.
    explicit MiniDisplay(QToolBar *toolbar);

    CachedLcdNumber *const miniLcd;        // random-effect counter, or steps since Start
    LevelBar *const flashBar;              // lights briefly after each step (0..100)
    const std::array<LevelBar *, 8> ledBars;  // element i shows data bit i of the last output (0..1)

    // The title the toolbar shows when it floats as a window of its own.
    static void showTitle(QToolBar *toolbar);

private:
    Q_DISABLE_COPY(MiniDisplay)
};
