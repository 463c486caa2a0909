// Helper program of the durability test: the real control window, offscreen,
// saving or loading the real settings store.
//
//   lumora_settings_saver save FIRST
//       Shows the window, then for generation FIRST, FIRST + 1, ... puts that
//       generation's set (savedset.h) into the shared state, the two menu
//       options and the window size, and saves through the Save settings
//       action. Prints "saving G" before and "saved G" after each save that the
//       window reports as done; a failed save prints "failed G" and ends the
//       program with 2. Runs until it is killed.
//   lumora_settings_saver load
//       Builds the window (which loads the store) and prints what came back:
//       "loaded.<key>=<value>" for what the window and the shared state hold,
//       "stored.<key>=<value>" for every key of the store.

#include "engine/sharedstate.h"
#include "settings/settingskeys.h"
#include "tests/durability/savedset.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>

#include <cstdio>

namespace {

template<typename T>
T *child(QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found) {
        std::fprintf(stderr, "the window has no %s\n", name);
        std::exit(3);
    }
    return found;
}

void apply(const SavedSet &set, MainWindow &window)
{
    for (std::size_t i = 0; i < std::size(integerSettings); ++i)
        (sharedState.*integerSettings[i].variable).store(set.integers[i]);
    child<QAction>(&window, "action_8")->setChecked(set.autoSave);
    child<QAction>(&window, "action_9")->setChecked(set.enableToolbar);
    window.resize(set.windowSize);
}

int saveForever(int first, MainWindow &window)
{
    window.show();
    QApplication::processEvents();
    QAction *save = child<QAction>(&window, "action_6");
    QStatusBar *statusBar = child<QStatusBar>(&window, "statusBar");
    for (int generation = first;; ++generation) {
        apply(savedSet(generation), window);
        std::printf("saving %d\n", generation);
        std::fflush(stdout);
        save->trigger();
        if (!statusBar->currentMessage().isEmpty()) {
            std::printf("failed %d %s\n", generation, qPrintable(statusBar->currentMessage()));
            return 2;
        }
        std::printf("saved %d\n", generation);
        std::fflush(stdout);
    }
}

int printLoaded(MainWindow &window)
{
    for (const IntegerSetting &setting : integerSettings)
        std::printf("loaded.%s=%d\n", setting.key, (sharedState.*setting.variable).load());
    std::printf("loaded.%s=%d\n", SettingsKey::AutoSave, child<QAction>(&window, "action_8")->isChecked());
    std::printf("loaded.%s=%d\n", SettingsKey::EnableToolbar, child<QAction>(&window, "action_9")->isChecked());
    std::printf("loaded.size=%dx%d\n", window.width(), window.height());

    QSettings settings(QLatin1String(SettingsKey::Organization), QLatin1String(SettingsKey::Application));
    for (const QString &key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        QString text = value.toString();
        // The two byte arrays: whether the window accepts them.
        if (key == QLatin1String(SettingsKey::Geometry))
            text = window.restoreGeometry(value.toByteArray()) ? "restorable" : "unusable";
        else if (key == QLatin1String(SettingsKey::SplitterState))
            text = child<QSplitter>(&window, "splitter")->restoreState(value.toByteArray()) ? "restorable" : "unusable";
        std::printf("stored.%s=%s\n", qPrintable(key), qPrintable(text));
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    MainWindow window;
    if (args.size() == 3 && args[1] == QLatin1String("save"))
        return saveForever(args[2].toInt(), window);
    if (args.size() == 2 && args[1] == QLatin1String("load"))
        return printLoaded(window);
    std::fprintf(stderr, "usage: lumora_settings_saver save FIRST | load\n");
    return 1;
}
