// The effect editor's unsaved work when the program closes: asked about when
// the operator closes it, kept in the recovery file when a signal does, and
// offered back at the next start.
#include "ui/mainwindow.h"

#include "settings/effectsfile.h"
#include "ui/effecteditor.h"
#include "ui/recoverynote.h"
#include "ui_mainwindow.h"

#include <QFile>
#include <QFileInfo>
#include <QStatusBar>

#include <cstdio>

// A signal that comes while the question is open closes the question (as
// Cancel) and the window: the work is in the recovery file by then.
bool MainWindow::effectWorkSettled()
{
    if (closingOnSignal || !effectEditor || !effectEditor->hasUnsavedChanges())
        return true;
    return effectEditor->settleUnsavedChanges() || closingOnSignal;
}

// Once: a second signal on the way out finds the work kept already.
void MainWindow::keepUnsavedWorkForSignal()
{
    if (closingOnSignal)
        return;
    closingOnSignal = true;
    if (!effectEditor || !effectEditor->hasUnsavedChanges())
        return;
    // Work kept at an earlier end and never taken back is the operator's as
    // much as this: it moves aside under a name of its own, to be imported by
    // hand. Where it cannot move, this work takes that name instead.
    const QString path = effectsRecoveryFilePath();
    QString target = path;
    if (QFileInfo::exists(path)) {
        const QString aside = freeCopyName(QFileInfo(path), QStringLiteral("older"));
        if (QFile::rename(path, aside))
            std::fprintf(stderr, "Lumora: the unsaved effect changes kept at an earlier end are now in %s\n",
                         qPrintable(aside));
        else
            target = aside;
    }
    // Names as a reader takes them: unsaved work may hold an effect that has
    // no name yet, or the name of another.
    const EffectsWrite written = writeEffectsFile(target, withUsableNames(effectEditor->currentEffects()), false);
    if (written.error.isEmpty())
        std::fprintf(stderr, "Lumora: the effect editor's unsaved changes are kept in %s%s\n", qPrintable(target),
                     target == path ? "; the next start offers them back" : "");
    else
        std::fprintf(stderr, "Lumora: the effect editor's unsaved changes are lost: %s\n", qPrintable(written.error));
    effectEditor->closeWithoutAsking();
}

void MainWindow::offerRecoveredEffects()
{
    const QString path = effectsRecoveryFilePath();
    if (!QFileInfo::exists(path))
        return;
    recoveryNote = new RecoveryNote(path, ui->statusBar);
    // At its own width: its buttons mean nothing without its words. A note
    // beside it gets the rest of the bar, cut short, whole in its tooltip.
    ui->statusBar->addWidget(recoveryNote);
    connect(recoveryNote, &RecoveryNote::openChosen, this, &MainWindow::openRecoveredEffects);
    connect(recoveryNote, &RecoveryNote::dropChosen, this, &MainWindow::dropRecoveredEffects);
}

// The work comes back as unsaved work in the editor, one step that can be
// undone; from there it is saved, or dropped, as any other work.
void MainWindow::openRecoveredEffects()
{
    const EffectsRead read = readEffectsFile(effectsRecoveryFilePath());
    if (read.effects.isEmpty() && read.damaged) {
        recoveryNote->sayProblem(tr("Файл не читается: %1").arg(read.problems.join(QLatin1String("; "))));
        return;
    }
    on_action_14_triggered();
    effectEditor->restoreEffects(read.effects);
    dropRecoveredEffects();
}

void MainWindow::dropRecoveredEffects()
{
    QFile file(effectsRecoveryFilePath());
    if (file.exists() && !file.remove()) {
        recoveryNote->sayProblem(tr("Файл не удалён: %1").arg(file.errorString()));
        return;
    }
    // Its own button's click is still under way.
    recoveryNote->hide();
    recoveryNote->deleteLater();
    recoveryNote = nullptr;
}
