#include "app/nodisplay.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

namespace {

bool platformGiven(int argc, char **argv)
{
    // Qt takes the option with one dash or two.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

} // namespace

bool playOffscreenWithoutDisplay(int argc, char **argv)
{
    // An empty variable names nothing, as the X and Wayland libraries see it.
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || platformGiven(argc, argv))
        return false;
    // Through the environment rather than the arguments: a restart of the
    // program (a new port) starts in the same way.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    return true;
}
