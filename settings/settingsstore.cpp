// Loading and saving the operator's settings, the window geometry, the
// random-delay splitter and the two menu options.
#include "ui/mainwindow.h"

#include "engine/sharedstate.h"
#include "settings/settingskeys.h"
#include "settings/storedvariables.h"
#include "ui_mainwindow.h"

#include <QSettings>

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
}

// Every key, every time. The engine keeps running meanwhile, so the saved set
// is not one instant's snapshot; each value is one the engine really held.
void MainWindow::writeSettings()
{
    QSettings settings(QLatin1String(SettingsKey::Organization), QLatin1String(SettingsKey::Application));

    settings.setValue(SettingsKey::Geometry, saveGeometry());
    settings.setValue(SettingsKey::AutoSave, ui->action_8->isChecked());
    settings.setValue(SettingsKey::EnableToolbar, ui->action_9->isChecked());
    for (const IntegerSetting &setting : integerSettings)
        settings.setValue(setting.key, (sharedState.*setting.variable).load());
    settings.setValue(SettingsKey::SplitterState, ui->splitter->saveState());

    settings.sync();
    showStatusMessage(settings.status() != QSettings::NoError ? QT_TR_NOOP("Не удалось сохранить настройки")
                                                               : nullptr);
}
