// lumora-panel: the front panel that a user would wire to the parallel port,
// on the simulated port of our DLPortIO stand-in: the eight lamps, the four
// indicator lamps and the five keys.

#include "app/displaycheck.h"
#include "port/portchoice.h"
#include "port/simport.h"
#include "tools/lumora-panel/panelarguments.h"
#include "tools/lumora-panel/panelwindow.h"
#include "ui/language.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

enum ExitCode { exitOk = 0, exitFailure = 1, exitUsage = 2 };

// What the panel prints speaks the terminal's language, as lumora's and
// lumora-port's help do; its window speaks the program's.
QString text(const char *source)
{
    return translatedText(terminalLanguage(), "lumora-panel", source);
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
    return text(QT_TRANSLATE_NOOP("lumora-panel", "использование: lumora-panel [--port sim|sim:/путь] [--print-port] [--check-display]\n"
                "  --port         имитация порта, к которой подключить панель; без него панель берёт\n"
                "                 порт, который выбрала бы библиотека драйвера (DLPORTIO_PORT, затем\n"
                "                 ~/.config/DLPortIO/port.conf, затем /dev/parportN, затем sim)\n"
                "  --print-port   только напечатать этот порт (sim:/путь или /dev/parportN) и выйти\n"
                "  --check-display  только проверить, отвечает ли дисплей, и выйти; если нет, сказать\n"
                "                   почему и выйти с кодом 1\n"
                "Параметры Qt (-platform, -display, -geometry, -qwindowgeometry, -style, -stylesheet)\n"
                "передаются Qt.\n"));
}

// The port setting the library would act on: "sim:/path", the device, or
// another driver's setting (outputs played together with "sim:/path" first
// are run with the panel by run-show.sh).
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
    std::printf("%s\n", chosen.text().c_str());
    return exitOk;
}

volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int)
{
    stopRequested = 1;
}

// SIGTERM, Ctrl+C and a closed terminal close the panel through the event
// loop, so that a key held at that moment is let go on the port instead of
// staying pressed.
void closeOnStopSignals(QApplication &app)
{
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaction(signalNumber, &action, nullptr);
    auto *watch = new QTimer(&app);
    QObject::connect(watch, &QTimer::timeout, &app, [&app] {
        if (stopRequested)
            app.quit();
    });
    watch->start(50);
}

// The port while the panel shows it, for an exit that skips the window's
// destructor: a lost display ends the process through exit() from inside Qt.
dlportio::SimPort *shownPort = nullptr;

void releaseKeysAtExit()
{
    if (shownPort)
        shownPort->releaseHeldKeys();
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
    case PanelArguments::Action::CheckDisplay:
    case PanelArguments::Action::ShowPanel:
        break;
    }

    // The panel is a window: without a display it has nothing to show, and
    // Qt would abort where a display is named but nobody serves it.
    DisplayCheck display(argc, argv);
    const QString noDisplay = QString::fromStdString(display.problem());
    if (arguments.action == PanelArguments::Action::CheckDisplay) {
        if (!noDisplay.isEmpty())
            printError(noDisplay);
        return noDisplay.isEmpty() ? exitOk : exitFailure;
    }
    if (!noDisplay.isEmpty()) {
        printError(text(QT_TRANSLATE_NOOP("lumora-panel", "%1: панели нужен экран; лампы в терминале "
                                                          "показывает lumora-port watch"))
                       .arg(noDisplay));
        return exitFailure;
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

    shownPort = opened.port.get();
    std::atexit(releaseKeysAtExit);
    QApplication app(argc, argv);
    display.release();
    closeOnStopSignals(app);
    LanguageSwitch languages;
    languages.apply(startLanguage());
    PanelWindow window(*opened.port);
    window.show();
    window.startRefresh();
    const int result = app.exec();
    shownPort = nullptr;  // the window lets go of its keys as it goes
    return result;
}
