#include "ui/soundsynccontrols.h"

#include "audio/fileinput.h"
#include "audio/soundinputs.h"
#include "audio/soundsync.h"
#include "engine/monotonicpacer.h"
#include "settings/soundsyncchoice.h"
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
}

SoundSyncControls::SoundSyncControls(QMainWindow *window, SoundSync *soundSync)
    : QObject(window), window(window), soundSync(soundSync), clock(std::make_unique<SystemMonotonicClock>())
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

    connect(soundSync, &SoundSync::stoppedByItself, this, &SoundSyncControls::showNote);
    connect(soundSync, &SoundSync::soundEnded, this, [this](const QString &name) {
        this->window->statusBar()->showMessage(tr("Звук кончился: %1").arg(name), endedMessageMs);
    });
}

SoundSyncControls::~SoundSyncControls()
{
    // The inputs made here keep time by this clock, on threads of their own:
    // they end before it goes, though sound sync itself may live on.
    soundSync->stop();
    delete dialog;
    if (monitorLister) {
        monitorLister->wait();
        delete monitorLister;
    }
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

void SoundSyncControls::begin(const QByteArray &audioFile)
{
    soundSync->setDivision(soundSyncChoice.beatsPerPulse);
    if (!audioFile.isEmpty()) {
        playedFile = audioFile;
        soundSync->listen(std::make_unique<FileInput>(audioFile, *clock), FileInput::shownName(audioFile));
        return;
    }
    if (soundSyncChoice.on)
        startChosenInput();
}

void SoundSyncControls::openDialog()
{
    if (!dialog) {
        dialog = new SoundSyncDialog(soundSync, window);
        connect(dialog, &SoundSyncDialog::switched, this, &SoundSyncControls::switchOn);
        connect(dialog, &SoundSyncDialog::inputChosen, this, &SoundSyncControls::chooseInput);
        connect(dialog, &SoundSyncDialog::divisionChosen, this, &SoundSyncControls::chooseDivision);
        connect(dialog, &SoundSyncDialog::inputsWanted, this, &SoundSyncControls::showInputs);
    }
    showInputs();
    dialog->showChoice(soundSync->isOn(), soundSyncChoice.beatsPerPulse);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void SoundSyncControls::setOn(bool on)
{
    switchOn(on);
    if (dialog)
        dialog->showChoice(soundSync->isOn(), soundSyncChoice.beatsPerPulse);
}

void SoundSyncControls::showInputs()
{
    fillInputs();
    if (playedFile.isEmpty())
        listMonitorsAway();
}

void SoundSyncControls::fillInputs()
{
    if (!dialog)
        return;
    if (!playedFile.isEmpty()) {
        dialog->showInputs({}, soundSyncChoice.input, FileInput::shownName(playedFile));
        return;
    }
    QList<QPair<QString, QString>> inputs;
    for (const SoundInputChoice &input : qtSoundInputs())
        inputs.append({input.key, input.name});
    dialog->showInputs(inputs + knownMonitors, soundSyncChoice.input, QString());
}

void SoundSyncControls::listMonitorsAway()
{
    if (monitorLister)
        return;
    monitorLister = QThread::create([this] {
        listedMonitors.clear();
        for (const SoundInputChoice &monitor : monitorSoundInputs())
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
// stops for good when switched off.
void SoundSyncControls::switchOn(bool on)
{
    soundSyncChoice.on = on;
    if (!on) {
        soundSync->stop();
        playedFile.clear();
        showInputs();
        return;
    }
    startChosenInput();
}

void SoundSyncControls::chooseInput(const QString &key)
{
    soundSyncChoice.input = key;
    if (soundSync->isOn())
        startChosenInput();
}

void SoundSyncControls::chooseDivision(int beatsPerPulse)
{
    soundSync->setDivision(beatsPerPulse);
    soundSyncChoice.beatsPerPulse = soundSync->division();
}

void SoundSyncControls::startChosenInput()
{
    QString name;
    QString note;
    QString reason;
    std::unique_ptr<SoundInput> input = makeSoundInput(soundSyncChoice.input, *clock, &name, &note, &reason);
    if (!input) {
        std::fprintf(stderr, "lumora: sound sync off: %s\n", qPrintable(reason));
        soundSync->stop();
        showNote(note);
        return;
    }
    if (noteLabel)
        noteLabel->say(QString());
    soundSync->listen(std::move(input), name);
}

// A lasting note: a passing status message would hide why the lamps no longer follow the music.
void SoundSyncControls::showNote(const QString &note)
{
    if (!noteLabel)
        noteLabel = StatusNote::add(window->statusBar(), QStringLiteral("soundSyncNoteLabel"));
    noteLabel->say(note);
}
