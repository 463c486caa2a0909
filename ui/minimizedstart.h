#pragma once

class QMainWindow;

// Shows the window minimized with its mini display (the toolbar "mainToolBar")
// floating as a small window of its own, so the lamps stay in view while the
// window is out of the way. The mini display is shown even when the stored
// settings had hidden it: that is what this start asks for.
void showMinimizedToMiniDisplay(QMainWindow &window);
