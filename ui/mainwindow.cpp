#include "ui/mainwindow.h"

#include "engine/sharedstate.h"
#include "ui/effectcatalog.h"
#include "ui/formfont.h"
#include "ui/lamppaneloffer.h"
#include "ui/language.h"
#include "ui/minidisplay.h"
#include "ui/portstatusnote.h"
#include "ui/soundsynccontrols.h"
#include "ui/statusnote.h"
#include "ui/statusrefresh.h"
#include "ui_mainwindow.h"

#include <QKeySequence>
#include <QTimer>

// The order matters: the stored settings must be in the shared state before the
// widgets show them, and the widgets' bindings (connected by name in setupUi)
// write back whatever a widget clamps.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui_MainWindow), languageSwitch(new LanguageSwitch(this))
{
    // Before the form sets its texts, so that they come in the chosen language.
    languageSwitch->apply(startLanguage());
    ui->setupUi(this);
    setUpLanguageAndHelp();
    fitFontToFixedGeometry(ui->centralWidget);
    // Before the settings: the stored effect may be one of the operator's own.
    effectCatalog = new EffectCatalog(ui->comboBox, ui->statusBar, this);
    effectCatalog->load();
    offerRecoveredEffects();
    // Before the settings: they hold its choice.
    soundSync = new SoundSyncControls(this, sharedState, *languageSwitch);
    readSettings();
    showLoadedState();
    miniDisplay = std::make_unique<MiniDisplay>(ui->mainToolBar);
    showOutputMask();
    showRunningState();

    statusRefresh = new StatusRefresh(this, *ui, *miniDisplay, refreshReads, [this] { on_checkBox_13_clicked(); });
    auto *refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &MainWindow::updateCaption);
    connect(refreshTimer, &QTimer::timeout, this, &MainWindow::lookForChangesToSave);
    refreshTimer->start(refreshIntervalMs);

    ui->action_2->setShortcuts(QKeySequence::Close);
    ui->action_6->setShortcuts(QKeySequence::Save);

    ui->horizontalSlider_2->setValue(sharedState.minRandomDelay.load());
    ui->horizontalSlider_3->setValue(sharedState.maxRandomDelay.load());
    updateDelayRange();

    // From here on a change is saved shortly after it is made.
    watchForChangesToSave();
}

MainWindow::~MainWindow()
{
    delete ui;
}

// Most runs find nothing changed and touch no widget (see StatusRefresh).
// Start/Stop may also come from the remote page: the button follows.
void MainWindow::updateCaption()
{
    statusRefresh->run();
    if (sharedState.running.load() != shownRunning)
        showRunningState();
}

void MainWindow::showPortStatus(PortLibraryStatus status, const QString &libraryError)
{
    portStatus = status;
    portLibraryError = libraryError;
    showPortNote();
}

void MainWindow::followPortLibrary(PortStatusWatch::AskState askState)
{
    delete portWatch;
    portWatch = new PortStatusWatch(std::move(askState), [this](const PortLibraryState &state) {
        portState = state;
        showPortNote();
    }, this);
    portWatch->check();
}

// A library that is missing says the most; what a library says of its port
// comes next. Kept as what was said, not as text, so that a language switch
// says it anew.
void MainWindow::showPortNote()
{
    QString note = portStatus ? portStatusNote(*portStatus, portLibraryError) : QString();
    if (note.isEmpty() && portState)
        note = portStateNote(*portState);
    if (note.isEmpty() && !portStatusLabel)
        return;
    if (!portStatusLabel) {
        portStatusLabel = StatusNote::add(ui->statusBar, QStringLiteral("portStatusLabel"));
        lampPanelOffer = new LampPanelOffer(QCoreApplication::applicationDirPath(), ui->statusBar);
        ui->statusBar->addWidget(lampPanelOffer);
    }
    portStatusLabel->say(note);
    lampPanelOffer->follow(portState);
}

void MainWindow::bringToFront()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindow::showLoadedState()
{
    ui->spinBox->setValue(sharedState.delayTicks.load());
    if (sharedState.direction.load() == -1)
        ui->checkBox_9->setChecked(true);
    ui->comboBox->setCurrentIndex(sharedState.effectIndex.load());

    const bool randomEffectOn = sharedState.randomEffect.load() != 0;
    ui->checkBox_10->setChecked(randomEffectOn);
    ui->groupBox_4->setEnabled(randomEffectOn);

    ui->checkBox_12->setChecked(sharedState.stroboscope.load() != 0);
    ui->spinBox_2->setValue(sharedState.strobeDelayMs.load());
    ui->checkBox_14->setChecked(sharedState.clockGenerator.load() != 0);

    const bool synchroOn = sharedState.synchro.load() != 0;
    ui->checkBox_13->setChecked(synchroOn);
    ui->pushButton_3->setEnabled(synchroOn);
    ui->progressBar->setEnabled(synchroOn);

    ui->checkBox_11->setChecked(sharedState.randomDelay.load() != 0);
}

// The form starts with every output box checked; clear the ones whose bit is off.
void MainWindow::showOutputMask()
{
    const int mask = sharedState.outMask.load();
    for (int bit = 0; bit < 8; ++bit) {
        if ((mask & (1 << bit)) == 0)
            outputBox(bit)->setChecked(false);
    }
}

QCheckBox *MainWindow::outputBox(int bit) const
{
    QCheckBox *const outputBoxes[8] = {ui->checkBox,   ui->checkBox_2, ui->checkBox_3, ui->checkBox_4,
                                       ui->checkBox_5, ui->checkBox_6, ui->checkBox_7, ui->checkBox_8};
    return outputBoxes[bit];
}

// The button names what its next press does.
void MainWindow::showRunningState()
{
    shownRunning = sharedState.running.load();
    ui->pushButton->setText(shownRunning != 0 ? tr("Стоп") : tr("Пуск"));
}
