#include "tools/lumora-port/arguments.h"

#include "port/portchoice.h"
#include "tools/lumora-port/outputcommands.h"
#include "tools/lumora-port/portview.h"
#include "ui/language.h"

#include <QtGlobal>

#include <cerrno>
#include <cmath>
#include <cstdlib>

// Russian in the code, English in the translation, as every text the programs show.
const char *const usageSource = QT_TRANSLATE_NOOP(
    "lumora-port",
    "использование: lumora-port [--port sim|sim:/путь] КОМАНДА [ПАРАМЕТРЫ]\n"
    "  show                              регистры, лампы, линии индикаторов и кнопка\n"
    "  press KEY [--hold MS]             держать кнопку передней панели MS мс (по умолчанию\n"
    "                                    100); KEY: reverse, delay-up, delay-reset, sync, effect\n"
    "  log [--seconds S] [--all]         печатать каждую запись в регистр данных (с --all — во\n"
    "                                    все регистры) как <t_ns> <адрес> <значение>, S с или\n"
    "                                    до Ctrl+C\n"
    "  watch                             перерисовывать лампы и индикаторы до Ctrl+C; в\n"
    "                                    терминале клавиши 1-5 нажимают кнопки передней панели\n"
    "                                    (кнопка держится, пока держат клавишу, где терминал\n"
    "                                    сообщает об отпускании клавиш, иначе нажатие 150 мс),\n"
    "                                    Shift+цифра — долгое нажатие (2 с)\n"
    "--port может стоять до или после команды. Без него порт выбирается так, как его выбирает\n"
    "библиотека драйвера (DLPORTIO_PORT, затем ~/.config/DLPortIO/port.conf, ...).\n"
    "Работает только с имитацией порта.\n");

std::string usage()
{
    const Language language = terminalLanguage();
    return (translatedText(language, "lumora-port", usageSource)
            + translatedText(language, "lumora-port", outputCommandsUsage))
        .toStdString();
}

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
