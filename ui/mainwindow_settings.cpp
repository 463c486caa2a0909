// Loading and saving the operator's settings, the window geometry, the
// random-delay splitter and the two menu options.
#include "ui/mainwindow.h"

#include "engine/sharedstate.h"
#include "settings/autosavewatch.h"
#include "settings/settingsfile.h"
#include "settings/settingskeys.h"
#include "settings/soundsyncchoice.h"
#include "settings/storedvariables.h"
#include "ui/soundsynccontrols.h"
#include "ui_mainwindow.h"

#include <QSettings>

namespace {

// Opens the store after clearing a lock that a killed save left behind.
struct OpenStore
{
    OpenStore() { removeAbandonedLock(settings.fileName() + QStringLiteral(".lock")); }
    QSettings settings{QLatin1String(SettingsKey::Organization), QLatin1String(SettingsKey::Application)};
};

// Empty when the store took everything written to it, else one line that
// names the file and the reason.
QString commit(QSettings &settings)
{
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return QString();
    return QStringLiteral("could not save the settings to %1: %2")
        .arg(settings.fileName(), settingsWriteProblem(settings.fileName()));
}

} // namespace

// Runs once, from the constructor, before the port worker exists: nothing
// else reads the shared state yet, so the range guards can fix it in place.
void MainWindow::readSettings()
{
    QSettings settings(QLatin1String(SettingsKey::Organization), QLatin1String(SettingsKey::Application));

    restoreGeometry(settings.value(SettingsKey::Geometry).toByteArray());
    ui->action_9->setChecked(settings.value(SettingsKey::EnableToolbar, true).toBool());
    ui->action_8->setChecked(settings.value(SettingsKey::AutoSave, true).toBool());

    loadStoredVariables(settings, sharedState);

    ui->splitter->restoreState(settings.value(SettingsKey::SplitterState, ui->splitter->saveState()).toByteArray());
    soundSync->setChoice(loadSoundSyncChoice(settings));
}

void MainWindow::writeSettings()
{
    showSaveResult(saveSettings());
}

// Every key, every time. The engine keeps running meanwhile, so the saved set
// is not one instant's snapshot; each value is one the engine really held.
QString MainWindow::saveSettings()
{
    OpenStore store;
    QSettings &settings = store.settings;

    settings.setValue(SettingsKey::Geometry, saveGeometry());
    settings.setValue(SettingsKey::AutoSave, ui->action_8->isChecked());
    settings.setValue(SettingsKey::EnableToolbar, ui->action_9->isChecked());
    for (const IntegerSetting &setting : integerSettings)
        settings.setValue(setting.key, (sharedState.*setting.variable).load());
    settings.setValue(SettingsKey::SplitterState, ui->splitter->saveState());
    saveSoundSyncChoice(settings, soundSync->choice());

    return commit(settings);
}

// The operator's choice of the auto-save option is kept when it is made:
// with auto-save off nothing else is saved at exit, so the choice itself
// would be lost otherwise. Only this key: the rest stays as last saved.
void MainWindow::storeAutoSaveChoice(bool autoSave)
{
    OpenStore store;
    store.settings.setValue(SettingsKey::AutoSave, autoSave);
    showSaveResult(commit(store.settings));
}

void MainWindow::showSaveResult(const QString &problem)
{
    showStatusMessage(problem.isEmpty() ? nullptr : QT_TR_NOOP("Не удалось сохранить настройки"));
}

// The random-effect counter is left out: it counts down at every step while
// random effect plays, and watching it would save every second for as long
// as the show runs. It is saved with the next other change and at exit.
void MainWindow::watchForChangesToSave()
{
    AutoSaveWatch::Hooks hooks;
    hooks.fingerprint = [this] {
        AutoSaveWatch::Fingerprint values;
        for (const IntegerSetting &setting : integerSettings) {
            if (setting.variable != &SharedState::randomEffectCounter)
                values.push_back((sharedState.*setting.variable).load());
        }
        values.push_back(ui->action_8->isChecked());
        values.push_back(ui->action_9->isChecked());
        const QRect frame = geometry();
        values.insert(values.end(), {frame.x(), frame.y(), frame.width(), frame.height(), int(windowState().toInt())});
        for (int size : ui->splitter->sizes())
            values.push_back(size);
        const SoundSyncChoice &sound = soundSync->choice();
        values.insert(values.end(), {int(sound.on), sound.beatsPerPulse, int(sound.source), int(sound.input.size())});
        for (QChar c : sound.input)
            values.push_back(c.unicode());
        return values;
    };
    hooks.enabled = [this] { return ui->action_8->isChecked(); };
    hooks.save = [this] { writeSettings(); };
    autoSaveWatch = new AutoSaveWatch(std::move(hooks), this, AutoSaveWatch::Looks::ByOwner);
}

void MainWindow::lookForChangesToSave()
{
    static_assert(AutoSaveWatch::lookInterval.count() % refreshIntervalMs == 0,
                  "the auto-save looks on refreshes");
    constexpr int refreshesPerLook = AutoSaveWatch::lookInterval.count() / refreshIntervalMs;
    if (!autoSaveWatch || ++refreshesSinceSaveLook < refreshesPerLook)
        return;
    refreshesSinceSaveLook = 0;
    autoSaveWatch->lookNow();
}
