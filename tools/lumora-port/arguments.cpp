#include "tools/lumora-port/arguments.h"

#include "port/portchoice.h"
#include "tools/lumora-port/portview.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

const char *const usageText =
    "usage: lumora-port [--port sim|sim:/path] COMMAND [OPTIONS]\n"
    "  show                              the registers, lamps, indicator lines and key\n"
    "  press KEY [--hold MS]             hold a front-panel key for MS ms (default 100);\n"
    "                                    KEY: reverse, delay-up, delay-reset, sync, effect\n"
    "  log [--seconds S] [--all]         print each data write (all registers with --all)\n"
    "                                    as <t_ns> <address> <value>, for S s or until Ctrl+C\n"
    "  watch                             redraw the lamps and indicators until Ctrl+C; in a\n"
    "                                    terminal the keys 1-5 press the front-panel keys\n"
    "                                    (held while held where the terminal reports key\n"
    "                                    releases, else a tap of 150 ms), Shift+digit for\n"
    "                                    the long press (2 s)\n"
    "--port may stand before or after the command. Without it, the port is chosen as the\n"
    "driver library chooses it (DLPORTIO_PORT, then ~/.config/DLPortIO/port.conf, ...).\n"
    "Works on the simulated port only.\n";

namespace {

constexpr int longestHoldMs = 3600 * 1000;
constexpr double longestLogSeconds = 1e6;

std::optional<int> parseMilliseconds(const std::string &text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
        return std::nullopt;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > longestHoldMs)
        return std::nullopt;
    return int(value);
}

std::optional<double> parseSeconds(const std::string &text)
{
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return std::nullopt;
    char *end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value <= 0 || value > longestLogSeconds)
        return std::nullopt;
    return value;
}

ParsedArguments failure(const std::string &error)
{
    return ParsedArguments{std::nullopt, error};
}

} // namespace

namespace {

// Takes the global option --port out of args, wherever it stands, so that
// `lumora-port --port P show` and `lumora-port show --port P` mean the same.
std::optional<std::string> takePortOption(std::vector<std::string> &args, Arguments &result)
{
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::optional<std::string> setting;
        if (args[i] == "--port") {
            if (i + 1 == args.size())
                return "--port wants sim, sim:/path or /dev/parportN";
            setting = args[++i];
        } else if (args[i].compare(0, 7, "--port=") == 0) {
            setting = args[i].substr(7);
        } else {
            rest.push_back(args[i]);
            continue;
        }
        if (!dlportio::parsePortSetting(*setting, "default"))
            return "--port wants sim, sim:/path or /dev/parportN";
        result.port = *setting;
    }
    args = rest;
    return std::nullopt;
}

} // namespace

ParsedArguments parseArguments(const std::vector<std::string> &given)
{
    Arguments result;
    std::vector<std::string> args = given;
    if (const auto error = takePortOption(args, result))
        return failure(*error);
    if (args.empty())
        return failure("no command given");

    const std::string &command = args[0];
    if (command == "show")
        result.command = Arguments::Command::Show;
    else if (command == "press")
        result.command = Arguments::Command::Press;
    else if (command == "log")
        result.command = Arguments::Command::Log;
    else if (command == "watch")
        result.command = Arguments::Command::Watch;
    else if (command == "help" || command == "--help" || command == "-h")
        return ParsedArguments{result, {}};
    else
        return failure("unknown command \"" + command + "\"");

    bool keyGiven = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> value;
        if (const auto equals = option.find('='); option.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
        }
        const auto takeValue = [&]() -> std::optional<std::string> {
            if (value)
                return value;
            if (i + 1 < args.size())
                return args[++i];
            return std::nullopt;
        };
        const auto allowedFor = [&](Arguments::Command only) { return result.command == only; };

        if (option == "--hold" && allowedFor(Arguments::Command::Press)) {
            const auto text = takeValue();
            const auto milliseconds = text ? parseMilliseconds(*text) : std::nullopt;
            if (!milliseconds)
                return failure("--hold wants whole milliseconds from 0 to 3600000");
            result.holdMs = *milliseconds;
        } else if (option == "--seconds" && allowedFor(Arguments::Command::Log)) {
            const auto text = takeValue();
            result.seconds = text ? parseSeconds(*text) : std::nullopt;
            if (!result.seconds)
                return failure("--seconds wants a number of seconds above 0");
        } else if (option == "--all" && !value && allowedFor(Arguments::Command::Log)) {
            result.allRegisters = true;
        } else if (result.command == Arguments::Command::Press && !keyGiven && !value
                   && option.compare(0, 1, "-") != 0) {
            const auto status = keyStatus(option);
            if (!status)
                return failure("unknown key \"" + option + "\"");
            result.keyStatus = *status;
            keyGiven = true;
        } else {
            return failure("\"" + args[i] + "\" is not an argument of " + command);
        }
    }
    if (result.command == Arguments::Command::Press && !keyGiven)
        return failure("press wants a key");
    return ParsedArguments{result, {}};
}
