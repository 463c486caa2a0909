#include "ui/soundsynccontrols.h"

#include "audio/soundsync.h"
#include "audio/soundsyncloader.h"
#include "ui/soundsyncdialog.h"
#include "ui/statusnote.h"

#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {
constexpr int endedMessageMs = 5000;
constexpr int tapMessageMs = 4000;
// How long the lister waits for the sound server to name its outputs.
constexpr int monitorListTimeoutMs = 500;
// How often the note looks whether Link's session is followed.
constexpr int linkDoubtWatchMs = 200;
}

SoundSyncControls::SoundSyncControls(QMainWindow *window, SharedState &shared, const LanguageSwitch &language)
    : QObject(window), window(window), shared(shared), language(language), linkDoubtWatch(new QTimer(this))
{
    linkDoubtWatch->setInterval(linkDoubtWatchMs);
    connect(linkDoubtWatch, &QTimer::timeout, this, &SoundSyncControls::watchLinkDoubt);
    action = new QAction(window);
    action->setObjectName(QStringLiteral("soundSyncAction"));
    // A key of the window's own, no menu entry: the operator taps with the music.
    tapAction = new QAction(window);
    tapAction->setObjectName(QStringLiteral("soundSyncTapAction"));
    tapAction->setShortcut(QKeySequence(Qt::Key_T));
    tapAction->setAutoRepeat(false);
    window->addAction(tapAction);
    retranslate();
    // The window hears of a change of language; this object is no widget.
    window->installEventFilter(this);
    connect(action, &QAction::triggered, this, &SoundSyncControls::openDialog);
    connect(tapAction, &QAction::triggered, this, &SoundSyncControls::tap);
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
    tapAction->setText(tr("Отстучать такт"));
    if (linkDoubt != LineDoubt::None)
        sayNote();
}

SoundSync *SoundSyncControls::load()
{
    if (loadTried)
        return loaded.get();
    loadTried = true;
    SoundSyncEvents events;
    events.stoppedByItself = [this](const QString &note, const QString &why) { stoppedByItself(note, why); };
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

void SoundSyncControls::begin(const QByteArray &audioFile, bool link)
{
    if (audioFile.isEmpty() && !link && !chosen.on)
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
    if (link) {
        followLink();
        return;
    }
    startChosenSource();
}

void SoundSyncControls::openDialog()
{
    if (!dialog) {
        dialog = new SoundSyncDialog(load(), language, window);
        connect(dialog, &SoundSyncDialog::switched, this, &SoundSyncControls::switchOn);
        connect(dialog, &SoundSyncDialog::inputChosen, this, &SoundSyncControls::chooseInput);
        connect(dialog, &SoundSyncDialog::divisionChosen, this, &SoundSyncControls::chooseDivision);
        connect(dialog, &SoundSyncDialog::sourceChosen, this, &SoundSyncControls::chooseSource);
        connect(dialog, &SoundSyncDialog::tempoChosen, this, &SoundSyncControls::chooseTempo);
        connect(dialog, &SoundSyncDialog::tapped, this, &SoundSyncControls::tap);
        connect(dialog, &SoundSyncDialog::inputsWanted, this, &SoundSyncControls::showInputs);
        if (!loaded)
            dialog->showModuleMissing(loadProblem);
    }
    showInputs();
    const bool on = loaded && loaded->isOn();
    // What runs, which for this run may differ from the stored choice (--link, --audio-file).
    dialog->showChoice(on, chosen.beatsPerPulse, on ? loaded->source() : chosen.source);
    dialog->showStopped(on ? QString() : stoppedWhy);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void SoundSyncControls::setOn(bool on)
{
    if (on && !load()) {
        showNote(SoundSyncDialog::moduleMissingNote(loadProblem));
        return;
    }
    switchOn(on);
    if (dialog) {
        const bool running = loaded && loaded->isOn();
        dialog->showChoice(running, chosen.beatsPerPulse, running ? loaded->source() : chosen.source);
    }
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
    showStopped(QString());
    if (!on) {
        loaded->stop();
        playedFile.clear();
        playedFileName.clear();
        showInputs();
        return;
    }
    startChosenSource();
}

void SoundSyncControls::chooseInput(const QString &key)
{
    if (!loaded)
        return;
    chosen.input = key;
    if (loaded->isOn() && loaded->source() == BeatSource::Sound)
        startChosenInput();
}

void SoundSyncControls::chooseDivision(int beatsPerPulse)
{
    if (!loaded)
        return;
    loaded->setDivision(beatsPerPulse);
    chosen.beatsPerPulse = loaded->division();
}

// The choice made in the dialog is the stored one from now on; a file or
// Link followed for this run gives way to it.
void SoundSyncControls::chooseSource(BeatSource source)
{
    if (!loaded)
        return;
    chosen.source = source;
    if (!loaded->isOn())
        return;
    playedFile.clear();
    playedFileName.clear();
    startChosenSource();
    showInputs();
}

void SoundSyncControls::chooseTempo(double bpm)
{
    if (loaded)
        loaded->setTempo(bpm);
}

void SoundSyncControls::tap()
{
    if (!loaded || !loaded->isOn() || loaded->source() == BeatSource::Sound) {
        window->statusBar()->showMessage(
            tr("Такт отстукивается, когда синхронизация включена и такт берётся из Link или из нажатий"),
            tapMessageMs);
        return;
    }
    loaded->tap();
}

void SoundSyncControls::startChosenSource()
{
    switch (chosen.source) {
    case BeatSource::Sound:
        startChosenInput();
        return;
    case BeatSource::Link:
        followLink();
        return;
    case BeatSource::Tap:
        loaded->followTaps();
        showNote(QString());
        return;
    }
}

// Without a network interface Link stays on, alone: one note says so.
void SoundSyncControls::followLink()
{
    QString problem;
    loaded->followLink(&problem);
    showNote(problem);
    linkDoubtWatch->start();
}

// A false listen means that there is no such input now.
void SoundSyncControls::startChosenInput()
{
    QString problem;
    if (!loaded->listen(chosen.input, &problem)) {
        showNote(problem);
        showStopped(tr("такого входа сейчас нет"));
        return;
    }
    showNote(QString());
}

void SoundSyncControls::stoppedByItself(const QString &problem, const QString &why)
{
    showNote(problem);
    showStopped(why);
}

void SoundSyncControls::showStopped(const QString &why)
{
    stoppedWhy = why;
    if (dialog)
        dialog->showStopped(why);
}

// While Link's session carries a timeline that is not followed, the note
// says why in place of sound sync's own, which comes back after.
void SoundSyncControls::watchLinkDoubt()
{
    const SoundSyncMeter *meter = loaded ? loaded->meter() : nullptr;
    const bool followingLink = meter && loaded->source() == BeatSource::Link;
    const LineDoubt doubt = followingLink ? LineDoubt(meter->doubt.load()) : LineDoubt::None;
    if (!followingLink)
        linkDoubtWatch->stop();
    if (doubt == linkDoubt)
        return;
    linkDoubt = doubt;
    sayNote();
}

// A lasting note: a passing status message would hide why the lamps no longer
// follow the music. An empty one clears it.
void SoundSyncControls::showNote(const QString &text)
{
    note = text;
    sayNote();
}

void SoundSyncControls::sayNote()
{
    const QString text = linkDoubt != LineDoubt::None ? SoundSyncDialog::doubtNote(linkDoubt) : note;
    if (!noteLabel && text.isEmpty())
        return;
    if (!noteLabel)
        noteLabel = StatusNote::add(window->statusBar(), QStringLiteral("soundSyncNoteLabel"));
    noteLabel->say(text);
}
