#include "app/commandline.h"

#include "lumora_version.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

CommandLine parseCommandLine(const QCoreApplication &app)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Lamp and LED effects on the parallel port's eight data lines."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption audioFile(
        QStringLiteral("audio-file"),
        QCoreApplication::translate("CommandLine",
                                    "Play FILE (WAV, FLAC or OGG) in real time as the sound input, silently, "
                                    "and step on its beat: sound sync is on for this run."),
        QStringLiteral("FILE"));
    parser.addOption(audioFile);

    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(parser.errorText()), qPrintable(parser.helpText()));
        std::exit(2);
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    CommandLine options;
    options.audioFile = parser.value(audioFile);
    return options;
}
