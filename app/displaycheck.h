#pragma once

#include "app/displayreach.h"

#include <memory>
#include <string>

// Qt's platform plugin for X calls qFatal when it cannot connect, which aborts
// the program ("Reinstalling the application may fix this problem"). That
// happens where there is no display at all (a box built into a case with no
// screen, a service, a login over ssh without X forwarding) and where one is
// named but nobody serves it (an X server not up yet at boot, a stale ssh
// forwarding, a Wayland socket that is gone). So a program asks first, before
// its application object exists, and does without a screen, or says why it
// cannot, instead of aborting.
//
// A platform the user names (QT_QPA_PLATFORM, -platform) is left alone.
// Released once the application object has connected.
class DisplayCheck
{
public:
    DisplayCheck(int argc, char **argv);

    // Why no display can be used, in words for one line on standard error
    // ("no display (DISPLAY and WAYLAND_DISPLAY are unset)"); empty when a
    // display answered, or the user named the platform.
    const std::string &problem() const { return reason; }
    // Once the application object has connected to the display.
    void release();

private:
    std::string reason;
    std::unique_ptr<XDisplayConnection> xConnection;
};
