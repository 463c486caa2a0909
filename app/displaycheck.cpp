#include "app/displaycheck.h"

#include <QtGlobal>

#include <cstdlib>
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

struct NamedDisplay
{
    std::string source;  // what names it: "DISPLAY=" or "-display "
    std::string name;    // empty: nothing names one, as libxcb sees an empty name
};

// The X display that Qt would connect to: -display's, else DISPLAY's.
NamedDisplay xDisplay(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-display") == 0 || std::strcmp(argv[i], "--display") == 0)
            return {"-display ", argv[i + 1]};
    }
    const char *name = std::getenv("DISPLAY");
    return {"DISPLAY=", name ? name : ""};
}

} // namespace

DisplayCheck::DisplayCheck(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || platformGiven(argc, argv))
        return;
    const NamedDisplay x = xDisplay(argc, argv);
    const char *waylandName = std::getenv("WAYLAND_DISPLAY");
    const bool waylandNamed = waylandName && *waylandName;
    if (x.name.empty() && !waylandNamed) {
        reason = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
    } else {
        // Qt tries Wayland first where it is named, and falls back to X when
        // Wayland does not answer; only X's failure is fatal. One display
        // that answers is enough.
        std::string problems;
        if (waylandNamed) {
            const std::string problem = waylandDisplayProblem(waylandName, std::getenv("XDG_RUNTIME_DIR"));
            if (problem.empty())
                return;
            problems = std::string("WAYLAND_DISPLAY=") + waylandName + ": " + problem;
        }
        if (!x.name.empty()) {
            xConnection = std::make_unique<XDisplayConnection>(x.name.c_str());
            if (xConnection->problem().empty())
                return;
            problems += (problems.empty() ? "" : "; ") + x.source + x.name + ": " + xConnection->problem();
            xConnection.reset();
        }
        reason = "no display could be reached (" + problems + ")";
    }
}

void DisplayCheck::release()
{
    xConnection.reset();
}
