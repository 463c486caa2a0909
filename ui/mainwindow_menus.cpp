// The menu entries and the close handler.
#include "ui/mainwindow.h"

#include "ui/buildstamp.h"
#include "ui/driverinstall.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QMessageBox>

#include <cstdio>

void MainWindow::on_action_triggered()
{
    QMessageBox::about(this, tr("О программе"), aboutText(buildStamp()));
}

// Both files are looked up beside the program, never in the working directory,
// so a stray file there cannot be started in the installer's place.
void MainWindow::on_action_3_triggered()
{
    if (!driverInstall)
        driverInstall = new DriverInstall(this, driverInstallFilesBesideProgram(), languageSwitch);
    driverInstall->ask();
}

void MainWindow::on_action_6_triggered()
{
    writeSettings();
}

// Only the operator's own click: the load's setChecked() does not trigger.
void MainWindow::on_action_8_triggered(bool checked)
{
    storeAutoSaveChoice(checked);
}

void MainWindow::on_action_9_changed()
{
    ui->mainToolBar->setVisible(ui->action_9->isChecked());
}

// The port dialog's entry lives in mainwindow_port.cpp, the effect editor's in
// mainwindow_effects.cpp.

// Nobody reads the status bar of a closing window: a failed save is also
// told on standard error, and the program's exit status says it. The effect
// editor's unsaved work is asked about first, so that Cancel leaves the
// program as it was.
void MainWindow::closeEvent(QCloseEvent *e)
{
    if (!effectWorkSettled()) {
        e->ignore();
        return;
    }
    if (ui->action_8->isChecked()) {
        const QString problem = saveSettings();
        showSaveResult(problem);
        saveFailedAtClose = !problem.isEmpty();
        if (saveFailedAtClose)
            std::fprintf(stderr, "Lumora: %s\n", qPrintable(problem));
    }
    e->accept();
}
