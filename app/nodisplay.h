#pragma once

// Started where there is no display at all (a box built into a case with no
// screen, a service, a login over ssh without X forwarding), Qt's default
// platform cannot connect and aborts the program. Where nothing names a display
// (DISPLAY, WAYLAND_DISPLAY) or a platform (QT_QPA_PLATFORM, -platform), the
// program plays offscreen instead: the show, the front-panel keys and the
// settings work without a window on a screen. Call before the application
// object exists. Answers true when it chose offscreen.
bool playOffscreenWithoutDisplay(int argc, char **argv);
