#pragma once

class QLCDNumber;
class QProgressBar;

// The mini display inside the main window's toolbar, built by the window's
// constructor and refreshed by its 20 ms status refresh. GUI thread only.
extern QLCDNumber *miniLcd;       // random-effect counter, or steps since Start
extern QProgressBar *flashBar;    // lights briefly after each step (0..100)
extern QProgressBar *ledBars[8];  // element i shows data bit i of the last output (0..1)
