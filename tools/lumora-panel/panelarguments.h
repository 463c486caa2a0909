#pragma once

// The lumora-panel command line, checked before any window exists, so that a
// wrong command line is answered on a machine without a display too.

#include <optional>
#include <string>
#include <vector>

struct PanelArguments
{
    enum class Action { ShowPanel, PrintPort, CheckDisplay, Help };
    Action action = Action::ShowPanel;
    std::string port;  // --port; empty: the port that the driver library would choose
};

struct ParsedPanelArguments
{
    std::optional<PanelArguments> arguments;
    std::string badArgument;  // the argument that was wrong, when arguments is empty
};

// args without the program name. Qt's own options with a value (-platform,
// -display, -geometry, -qwindowgeometry, -style, -stylesheet) are passed over.
ParsedPanelArguments parsePanelArguments(const std::vector<std::string> &args);
