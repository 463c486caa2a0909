#include "app/commandline.h"

#include "app/argumentbytes.h"
#include "ui/language.h"

#include "lumora_version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const QString minimizedOption = QStringLiteral("minimized");
const QString audioFileOption = QStringLiteral("audio-file");
const QString linkOption = QStringLiteral("link");
const QString remoteOption = QStringLiteral("remote");

// One parser for reading and for the help text, so the two never disagree.
void describeOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Эффекты для ламп и светодиодов на параллельном порту и на "
                                                  "выходах DMX (Art-Net, sACN, USB-DMX)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        minimizedOption,
        QCoreApplication::translate("CommandLine", "Запуститься со свёрнутым окном и с минидисплеем, плавающим "
                                                   "отдельно, чтобы лампы оставались на виду.")));
    parser.addOption(QCommandLineOption(
        audioFileOption,
        QCoreApplication::translate("CommandLine",
                                    "Играть FILE (WAV, FLAC или OGG) в реальном времени как звуковой вход, "
                                    "беззвучно, и шагать в такт ему: синхронизация по звуку включена на этот "
                                    "запуск."),
        QStringLiteral("FILE")));
    parser.addOption(QCommandLineOption(
        linkOption, QCoreApplication::translate("CommandLine",
                                                "Шагать на долях сеанса Ableton Link в локальной сети (программа "
                                                "диджея, DAW): синхронизация по звуку включена на этот запуск.")));
    parser.addOption(QCommandLineOption(
        remoteOption,
        QCoreApplication::translate("CommandLine",
                                    "Удалённое управление включено на этот запуск: напечатать адрес его страницы и "
                                    "код подключения. Просто --remote слушает там, где указано в окне «Удалённое "
                                    "управление» (сначала 127.0.0.1:8470), --remote=ADDRESS:PORT — там."),
        QStringLiteral("ADDRESS:PORT")));
}

// --remote alone is --remote with an empty value, so that it never takes the
// next argument for its value.
QStringList withRemoteValue(QStringList arguments)
{
    for (QString &argument : arguments) {
        if (argument == QLatin1String("--remote"))
            argument = QStringLiteral("--remote=");
    }
    return arguments;
}

// ADDRESS:PORT, an IPv6 address in brackets; empty when it is one, else what is wrong.
QString readRemoteAddress(const QString &value, CommandLine &options)
{
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const int port = colon < 0 ? 0 : value.mid(colon + 1).toInt(&portOk);
    QString address = colon < 0 ? QString() : value.left(colon);
    if (address.startsWith(QLatin1Char('[')) && address.endsWith(QLatin1Char(']')))
        address = address.mid(1, address.size() - 2);
    if (!portOk || port < 1 || port > 65535 || QHostAddress(address).isNull())
        return QCoreApplication::translate("CommandLine",
                                           "--remote ждёт ADDRESS:PORT, адрес IP и порт 1–65535 (например, "
                                           "--remote=192.168.1.20:8470), а не «%1»")
            .arg(value);
    options.remoteAddress = QHostAddress(address).toString();
    options.remotePort = port;
    return QString();
}

} // namespace

bool asksForHelpOrVersion(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char *option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

ParsedCommandLine readCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    describeOptions(parser);
    ParsedCommandLine parsed;
    if (!parser.parse(withRemoteValue(arguments))) {
        parsed.action = ParsedCommandLine::Action::Fail;
        parsed.errorText = parser.errorText();
        return parsed;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        parsed.action = ParsedCommandLine::Action::ShowHelp;
    else if (parser.isSet(QStringLiteral("version")))
        parsed.action = ParsedCommandLine::Action::ShowVersion;
    parsed.options.startMinimized = parser.isSet(minimizedOption);
    parsed.options.audioFile = bytesOfArgument(parser.value(audioFileOption));
    parsed.options.link = parser.isSet(linkOption);
    if (parsed.options.link && parser.isSet(audioFileOption)) {
        parsed.action = ParsedCommandLine::Action::Fail;
        parsed.errorText = QCoreApplication::translate("CommandLine",
                                                       "--link и --audio-file оба выбирают, откуда берётся такт; "
                                                       "укажите что-то одно.");
    }
    parsed.options.remote = parser.isSet(remoteOption);
    const QString remoteValue = parser.value(remoteOption);
    if (parsed.options.remote && !remoteValue.isEmpty()) {
        const QString problem = readRemoteAddress(remoteValue, parsed.options);
        if (!problem.isEmpty()) {
            parsed.action = ParsedCommandLine::Action::Fail;
            parsed.errorText = problem;
        }
    }
    return parsed;
}

CommandLine parseCommandLine(int argc, char **argv)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));

    // Not QCoreApplication::arguments(): it has lost the bytes of a file name
    // that is not UTF-8.
    const QStringList arguments = argumentTexts(argc, argv);
    ParsedCommandLine parsed = readCommandLine(arguments);
    if (parsed.action == ParsedCommandLine::Action::Run)
        return parsed.options;
    // Something to print, in the terminal's language: read once more, so that
    // an error comes in it too. Qt's own words (Usage, Options, its two
    // options) come from Qt's translation.
    LanguageSwitch terminal;
    terminal.apply(terminalLanguage());
    parsed = readCommandLine(arguments);
    QCommandLineParser parser;
    describeOptions(parser);
    switch (parsed.action) {
    case ParsedCommandLine::Action::Run:
        break;
    case ParsedCommandLine::Action::ShowHelp:
        parser.showHelp(0);
    case ParsedCommandLine::Action::ShowVersion:
        parser.showVersion();
    case ParsedCommandLine::Action::Fail:
        std::fprintf(stderr, "%s\n\n%s", qPrintable(parsed.errorText), qPrintable(parser.helpText()));
        std::exit(2);
    }
    return parsed.options;
}
