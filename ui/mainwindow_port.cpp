// The port entry: the port dialog, and the restart that makes a newly stored
// choice play (the library chooses its output once per run).
#include "ui/mainwindow.h"

#include "ui/portdialog.h"
#include "ui_mainwindow.h"

#include <QMessageBox>
#include <QTimer>

void MainWindow::offerPortChoice(const PortLibraryInfo &library, RestartProgram restart)
{
    portLibrary = library;
    restartProgram = std::move(restart);
}

void MainWindow::offerOutputChange(ChangeOutputs change, FinishOutputChange finish)
{
    changeOutputs = std::move(change);
    finishOutputChange = std::move(finish);
}

void MainWindow::on_action_5_triggered()
{
    if (portDialog) {
        portDialog->raise();
        portDialog->activateWindow();
        return;
    }
    PortDialog::PlayNow playNow;
    if (changeOutputs) {
        playNow = [this](const QString &setting) {
            const QString problem = changeOutputs(setting);
            if (problem.isEmpty())
                awaitOutputChange();
            return problem;
        };
    }
    auto *dialog = new PortDialog(portLibrary, this, {}, playNow);
    portDialog = dialog;
    dialog->setObjectName(QStringLiteral("portDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &PortDialog::restartNowChosen, this, &MainWindow::restartForPortChoice);
    connect(dialog, &PortDialog::installDriverChosen, this, &MainWindow::on_action_3_triggered);
    connect(dialog, &PortDialog::restartLaterChosen, this,
            [this] { showStatusMessage(QT_TR_NOOP("Выбранный порт заиграет со следующего запуска программы")); });
    dialog->open();
}

// The engine puts the new outputs in use at its next tick; the old ones are
// closed once it has, and the status note says what plays now.
void MainWindow::awaitOutputChange()
{
    if (!outputChangeTimer) {
        outputChangeTimer = new QTimer(this);
        outputChangeTimer->setInterval(refreshIntervalMs);
        connect(outputChangeTimer, &QTimer::timeout, this, [this] {
            if (!finishOutputChange())
                return;
            outputChangeTimer->stop();
            if (portWatch)
                portWatch->check();
        });
    }
    outputChangeTimer->start();
}

// The effect editor's unsaved work is asked about before anything else, so
// that Cancel leaves the program running as it was, and saved work is what
// the new program loads. The settings are saved next, as closing would save
// them: the new program loads them. A save that fails stops the restart while
// the window is still there to say so; the close below then saves once more,
// as any close does.
void MainWindow::restartForPortChoice()
{
    // A signal that came while the question was open ends the program: no restart.
    if (!effectWorkSettled() || closingOnSignal)
        return;
    if (ui->action_8->isChecked()) {
        const QString problem = saveSettings();
        showSaveResult(problem);
        if (!problem.isEmpty()) {
            showRestartProblem(tr("не удалось сохранить настройки (%1)").arg(problem));
            return;
        }
    }
    const QString problem = restartProgram ? restartProgram() : tr("программа не знает, как запуститься снова");
    if (!problem.isEmpty()) {
        showRestartProblem(problem);
        return;
    }
    // The new program waits until this one has ended and let go of the port.
    close();
}

void MainWindow::showRestartProblem(const QString &problem)
{
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Порт"),
                                tr("Программа не перезапущена: %1. Выбранный порт заиграет со следующего запуска.")
                                    .arg(problem),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("portRestartProblem"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
