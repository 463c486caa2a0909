#pragma once

#include "app/displayreach.h"

#include <memory>
#include <string>

// Qt's platform plugin for X calls qFatal when it cannot connect, which aborts
// the program ("Reinstalling the application may fix this problem"). That
// happens where there is no display at all (a box built into a case with no
// screen, a service, a login over ssh without X forwarding) and where one is
// named but nobody serves it (an X server not up yet at boot, a stale ssh
// forwarding, a Wayland socket that is gone). In both cases the program plays
// offscreen instead: the show, the front-panel keys and the settings work
// without a window on a screen.
//
// A platform the user names (QT_QPA_PLATFORM, -platform) is left alone.
// Made before the application object exists; released once it does.
class DisplayChoice
{
public:
    DisplayChoice(int argc, char **argv);

    // Why the program plays offscreen, in words for one line on standard
    // error ("no display (DISPLAY and WAYLAND_DISPLAY are unset)"); empty when
    // a display answered and Qt connects to it.
    const std::string &offscreenReason() const { return reason; }
    // Once the application object has connected to the display.
    void release();

private:
    std::string reason;
    std::unique_ptr<XDisplayConnection> xConnection;
};
