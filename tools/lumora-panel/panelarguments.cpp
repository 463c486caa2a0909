#include "tools/lumora-panel/panelarguments.h"

#include "port/portchoice.h"

namespace {

// Qt's own options that take a value: they are left to QApplication, which
// reads them from the same command line (-geometry places the panel on X11).
const char *const qtOptionsWithValue[] = {"-platform", "-display", "-geometry", "-qwindowgeometry", "-style",
                                          "-stylesheet"};

bool isQtOptionWithValue(const std::string &arg)
{
    for (const char *option : qtOptionsWithValue) {
        if (arg == option)
            return true;
    }
    return false;
}

ParsedPanelArguments failure(const std::string &badArgument)
{
    return ParsedPanelArguments{std::nullopt, badArgument};
}

} // namespace

ParsedPanelArguments parsePanelArguments(const std::vector<std::string> &args)
{
    PanelArguments result;
    bool portGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "-h" || arg == "--help") {
            result.action = PanelArguments::Action::Help;
            continue;
        }
        if (arg == "--print-port") {
            result.action = PanelArguments::Action::PrintPort;
            continue;
        }
        if (arg == "--check-display") {
            result.action = PanelArguments::Action::CheckDisplay;
            continue;
        }
        if (isQtOptionWithValue(arg) && i + 1 < args.size()) {
            ++i;
            continue;
        }
        std::string setting;
        if (arg == "--port" && i + 1 < args.size())
            setting = args[++i];
        else if (arg.rfind("--port=", 0) == 0)
            setting = arg.substr(7);
        else
            return failure(arg);
        // Any form the library accepts passes here; a device is refused later,
        // with its own message.
        if (portGiven || !dlportio::parsePortSetting(setting, "default"))
            return failure(arg == "--port" ? arg + " " + setting : arg);
        result.port = setting;
        portGiven = true;
    }
    return ParsedPanelArguments{result, {}};
}
