// lumora-panel: the front panel that a user would wire to the parallel port,
// on the simulated port of our DLPortIO stand-in: the eight lamps, the four
// indicator lamps and the five keys.

#include "port/portchoice.h"
#include "port/simport.h"
#include "tools/lumora-panel/panelarguments.h"
#include "tools/lumora-panel/panelwindow.h"
#include "ui/language.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

enum ExitCode { exitOk = 0, exitFailure = 1, exitUsage = 2 };

// The language of the program's window, read before any application object
// exists, for the lines printed before there is one.
Language panelLanguage()
{
    static const Language language = startLanguage();
    return language;
}

QString text(const char *source)
{
    return translatedText(panelLanguage(), "lumora-panel", source);
}

void printError(const QString &message)
{
    std::fprintf(stderr, "lumora-panel: %s\n", message.toUtf8().constData());
}

void printWarnings(const std::vector<std::string> &warnings)
{
    for (const std::string &warning : warnings)
        std::fprintf(stderr, "%s\n", warning.c_str());
}

QString usage()
{
    return text(QT_TRANSLATE_NOOP("lumora-panel", "использование: lumora-panel [--port sim|sim:/путь] [--print-port]\n"
                "  --port         имитация порта, к которой подключить панель; без него панель берёт\n"
                "                 порт, который выбрала бы библиотека драйвера (DLPORTIO_PORT, затем\n"
                "                 ~/.config/DLPortIO/port.conf, затем /dev/parportN, затем sim)\n"
                "  --print-port   только напечатать этот порт (sim:/путь или /dev/parportN) и выйти\n"
                "Параметры Qt (-platform, -display, -geometry, -qwindowgeometry, -style, -stylesheet)\n"
                "передаются Qt.\n"));
}

// The port setting the library would act on, as "sim:/path" or the device.
int printPort(const std::string &setting)
{
    dlportio::PortSetting chosen;
    if (setting.empty()) {
        const dlportio::PortChoice choice = dlportio::choosePortFromEnvironment();
        printWarnings(choice.warnings);
        chosen = choice.setting;
    } else {
        chosen = *dlportio::parsePortSetting(setting, dlportio::defaultSimPath(std::getenv("XDG_RUNTIME_DIR"),
                                                                                 getuid()));
    }
    if (chosen.kind == dlportio::PortSetting::Kind::Device)
        std::printf("%s\n", chosen.path.c_str());
    else
        std::printf("sim:%s\n", chosen.path.c_str());
    return exitOk;
}

volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int)
{
    stopRequested = 1;
}

// SIGTERM and Ctrl+C close the panel through the event loop, so that a key
// held at that moment is let go on the port instead of staying pressed.
void closeOnStopSignals(QApplication &app)
{
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    auto *watch = new QTimer(&app);
    QObject::connect(watch, &QTimer::timeout, &app, [&app] {
        if (stopRequested)
            app.quit();
    });
    watch->start(50);
}

} // namespace

int main(int argc, char **argv)
{
    const ParsedPanelArguments parsed = parsePanelArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.arguments) {
        printError(text(QT_TRANSLATE_NOOP("lumora-panel", "непонятный аргумент \"%1\""))
                       .arg(QString::fromStdString(parsed.badArgument)));
        std::fprintf(stderr, "%s", usage().toUtf8().constData());
        return exitUsage;
    }
    const PanelArguments &arguments = *parsed.arguments;
    switch (arguments.action) {
    case PanelArguments::Action::Help:
        std::printf("%s", usage().toUtf8().constData());
        return exitOk;
    case PanelArguments::Action::PrintPort:
        return printPort(arguments.port);
    case PanelArguments::Action::ShowPanel:
        break;
    }

    dlportio::SimPort::Opened opened = dlportio::SimPort::openSetting(arguments.port);
    printWarnings(opened.warnings);
    if (!opened.device.empty()) {
        printError(text(QT_TRANSLATE_NOOP("lumora-panel",
                                          "порт — настоящее устройство %1: к нему подключают настоящую "
                                          "панель. Эта панель работает только с имитацией порта (--port sim "
                                          "или --port sim:/путь)"))
                       .arg(QString::fromStdString(opened.device)));
        return exitFailure;
    }
    if (!opened.port) {
        printError(text(QT_TRANSLATE_NOOP("lumora-panel", "имитация порта недоступна: %1"))
                       .arg(QString::fromStdString(opened.error)));
        return exitFailure;
    }

    QApplication app(argc, argv);
    closeOnStopSignals(app);
    LanguageSwitch languages;
    languages.apply(panelLanguage());
    PanelWindow window(*opened.port);
    window.show();
    window.startRefresh();
    return app.exec();
}
