// The window in the operator's language: the Language submenu, the help
// window, and setting every text anew when the language changes.
#include "ui/mainwindow.h"

#include "ui/effectcatalog.h"
#include "ui/formfont.h"
#include "ui/helpwindow.h"
#include "ui/language.h"
#include "ui/languagemenu.h"
#include "ui/minidisplay.h"
#include "ui_mainwindow.h"

#include <QEvent>
#include <QKeySequence>
#include <QSignalBlocker>

void MainWindow::setUpLanguageAndHelp()
{
    auto *languageMenu = new LanguageMenu(*languageSwitch, this);
    ui->action_13->setMenu(languageMenu);
    connect(languageMenu, &LanguageMenu::storeFailed, this,
            [this] { showStatusMessage(QT_TR_NOOP("Не удалось сохранить настройки")); });
    ui->action_11->setShortcuts(QKeySequence::HelpContents);
}

// The entry opens its submenu; the language is chosen there.
void MainWindow::on_action_13_triggered() {}

void MainWindow::on_action_11_triggered()
{
    if (!helpWindow)
        helpWindow = new HelpWindow(*languageSwitch, this);
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}

void MainWindow::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange)
        retranslate();
    QMainWindow::changeEvent(e);
}

// The form's own texts, then every text set in code. The effect list is only
// renamed: it keeps its entry, and its binding does not run, since nothing
// was chosen (a store now could undo an effect the engine has just changed).
void MainWindow::retranslate()
{
    {
        const QSignalBlocker quiet(ui->comboBox);
        const int effect = ui->comboBox->currentIndex();
        ui->retranslateUi(this);
        // The form's list holds the built-in effects alone.
        if (effectCatalog)
            effectCatalog->retranslate();
        ui->comboBox->setCurrentIndex(effect);
    }
    showRunningState();
    showDelayRangeLabel();
    MiniDisplay::showTitle(ui->mainToolBar);
    showPortNote();
    if (statusMessageSource && !ui->statusBar->currentMessage().isEmpty())
        ui->statusBar->showMessage(tr(statusMessageSource));
    // The new texts have other widths than the ones the font was fitted to.
    fitFontToFixedGeometry(ui->centralWidget);
}

void MainWindow::showStatusMessage(const char *source)
{
    statusMessageSource = source;
    if (source)
        ui->statusBar->showMessage(tr(source));
    else
        ui->statusBar->clearMessage();
}
