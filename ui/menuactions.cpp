// The menu entries and the close handler.
#include "ui/mainwindow.h"

#include "ui/buildstamp.h"
#include "ui/driverinstall.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QProcess>

void MainWindow::on_action_triggered()
{
    QMessageBox::about(this, tr("О программе"), aboutText(buildStamp()));
}

// The message cannot be cancelled: however it is closed, the installer starts.
// Both files are looked up beside the program, never in the working directory,
// so a stray file there cannot be started in the installer's place.
void MainWindow::on_action_3_triggered()
{
    const DriverInstallFiles files = driverInstallFilesBesideProgram();
    QMessageBox::about(this, tr("Установка драйвера DLPortIO"), driverMessageText(files.notes));
    QProcess::startDetached(files.installer, {});
}

void MainWindow::on_action_6_triggered()
{
    writeSettings();
}

void MainWindow::on_action_9_changed()
{
    ui->mainToolBar->setVisible(ui->action_9->isChecked());
}

// Port gets its work in a later version; the effect editor's entry lives in
// effectsmenu.cpp.
void MainWindow::on_action_5_triggered() {}

void MainWindow::closeEvent(QCloseEvent *e)
{
    if (ui->action_8->isChecked())
        writeSettings();
    e->accept();
}
