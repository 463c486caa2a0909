#include "ui/soundsynccontrols.h"

#include "audio/soundsync.h"
#include "audio/soundsyncloader.h"
#include "ui/soundsyncdialog.h"
#include "ui/statusnote.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QThread>

#include <cstdio>

namespace {
constexpr int endedMessageMs = 5000;
// How long the lister waits for the sound server to name its outputs.
constexpr int monitorListTimeoutMs = 500;
}

SoundSyncControls::SoundSyncControls(QMainWindow *window, SharedState &shared)
    : QObject(window), window(window), shared(shared)
{
    action = new QAction(window);
    action->setObjectName(QStringLiteral("soundSyncAction"));
    retranslate();
    // The window hears of a change of language; this object is no widget.
    window->installEventFilter(this);
    connect(action, &QAction::triggered, this, &SoundSyncControls::openDialog);
    // The Settings menu, beside the window's other options.
    if (QMenu *settingsMenu = window->findChild<QMenu *>(QStringLiteral("menu_3")))
        settingsMenu->insertAction(settingsMenu->actions().value(0), action);
    else
        window->addAction(action);
}

SoundSyncControls::~SoundSyncControls()
{
    // The lister asks sound sync from a thread of its own.
    if (monitorLister) {
        monitorLister->wait();
        delete monitorLister;
    }
    delete dialog;
    loaded.reset();
}

bool SoundSyncControls::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window && event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::eventFilter(watched, event);
}

void SoundSyncControls::retranslate()
{
    action->setText(tr("Синхронизация по &звуку…"));
}

SoundSync *SoundSyncControls::load()
{
    if (loadTried)
        return loaded.get();
    loadTried = true;
    SoundSyncEvents events;
    events.stoppedByItself = [this](const QString &note) { showNote(note); };
    events.soundEnded = [this](const QString &name) {
        window->statusBar()->showMessage(tr("Звук кончился: %1").arg(name), endedMessageMs);
    };
    LoadedSoundSync made = loadSoundSync(shared, events);
    loaded = std::move(made.soundSync);
    loadProblem = made.problem;
    if (!loaded) {
        std::fprintf(stderr, "lumora: sound sync off: the sound-sync module could not be loaded: %s\n",
                     qPrintable(loadProblem));
        return nullptr;
    }
    loaded->setDivision(chosen.beatsPerPulse);
    return loaded.get();
}

void SoundSyncControls::begin(const QByteArray &audioFile)
{
    if (audioFile.isEmpty() && !chosen.on)
        return;
    SoundSync *soundSync = load();
    if (!soundSync) {
        showNote(SoundSyncDialog::moduleMissingNote(loadProblem));
        return;
    }
    if (!audioFile.isEmpty()) {
        playedFile = audioFile;
        playedFileName = soundSync->listenToFile(audioFile);
        return;
    }
    startChosenInput();
}

void SoundSyncControls::openDialog()
{
    if (!dialog) {
        dialog = new SoundSyncDialog(load(), window);
        connect(dialog, &SoundSyncDialog::switched, this, &SoundSyncControls::switchOn);
        connect(dialog, &SoundSyncDialog::inputChosen, this, &SoundSyncControls::chooseInput);
        connect(dialog, &SoundSyncDialog::divisionChosen, this, &SoundSyncControls::chooseDivision);
        connect(dialog, &SoundSyncDialog::inputsWanted, this, &SoundSyncControls::showInputs);
        if (!loaded)
            dialog->showModuleMissing(loadProblem);
    }
    showInputs();
    dialog->showChoice(loaded && loaded->isOn(), chosen.beatsPerPulse);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void SoundSyncControls::showInputs()
{
    if (!loaded)
        return;
    fillInputs();
    if (playedFile.isEmpty())
        listMonitorsAway();
}

void SoundSyncControls::fillInputs()
{
    if (!dialog || !loaded)
        return;
    if (!playedFile.isEmpty()) {
        dialog->showInputs({}, chosen.input, playedFileName);
        return;
    }
    QList<QPair<QString, QString>> inputs;
    for (const SoundInputChoice &input : loaded->captureInputs())
        inputs.append({input.key, input.name});
    dialog->showInputs(inputs + knownMonitors, chosen.input, QString());
}

void SoundSyncControls::listMonitorsAway()
{
    if (monitorLister)
        return;
    const SoundSync *soundSync = loaded.get();
    monitorLister = QThread::create([this, soundSync] {
        listedMonitors.clear();
        for (const SoundInputChoice &monitor : soundSync->monitorInputs(monitorListTimeoutMs))
            listedMonitors.append({monitor.key, monitor.name});
    });
    // The lister has ended when finished arrives here, so its answer can be read.
    connect(monitorLister, &QThread::finished, this, [this] {
        monitorLister->deleteLater();
        monitorLister = nullptr;
        if (listedMonitors == knownMonitors)
            return;
        knownMonitors = listedMonitors;
        fillInputs();
    });
    monitorLister->start();
}

// The operator's switch is the stored choice; a file played for this run
// stops for good when switched off. The dialog offers none of these without
// the module.
void SoundSyncControls::switchOn(bool on)
{
    if (!loaded)
        return;
    chosen.on = on;
    if (!on) {
        loaded->stop();
        playedFile.clear();
        playedFileName.clear();
        showInputs();
        return;
    }
    startChosenInput();
}

void SoundSyncControls::chooseInput(const QString &key)
{
    if (!loaded)
        return;
    chosen.input = key;
    if (loaded->isOn())
        startChosenInput();
}

void SoundSyncControls::chooseDivision(int beatsPerPulse)
{
    if (!loaded)
        return;
    loaded->setDivision(beatsPerPulse);
    chosen.beatsPerPulse = loaded->division();
}

void SoundSyncControls::startChosenInput()
{
    QString note;
    if (!loaded->listen(chosen.input, &note)) {
        showNote(note);
        return;
    }
    if (noteLabel)
        noteLabel->say(QString());
}

// A lasting note: a passing status message would hide why the lamps no longer follow the music.
void SoundSyncControls::showNote(const QString &note)
{
    if (!noteLabel)
        noteLabel = StatusNote::add(window->statusBar(), QStringLiteral("soundSyncNoteLabel"));
    noteLabel->say(note);
}
