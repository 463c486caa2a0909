#include "ui/soundsyncdialog.h"

#include "audio/pulsescheduler.h"
#include "audio/soundsync.h"
#include "engine/sharedstate.h"
#include "ui/language.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int refreshMs = 40;
// The beat lamp stays lit this many refreshes after a pulse.
constexpr int lampRefreshes = 3;
// The level meter spans -60..0 dB of full scale.
constexpr double meterFloorDb = -60;
// The analysis gives the level of the latest 12 ms, which falls to nothing
// between two drum hits; the meter holds each peak and falls from it by this
// many points (of 100) per refresh, some 15 dB a second.
constexpr int meterFallPerRefresh = 1;

// The tempo a Link session can take.
constexpr double slowestBpm = 20;
constexpr double fastestBpm = 999;

const char *const lampOff = "background: #404040; border-radius: 9px;";
const char *const lampOn = "background: #ffd020; border-radius: 9px;";

} // namespace

SoundSyncDialog::SoundSyncDialog(const SoundSync *soundSync, const LanguageSwitch &language, QWidget *parent)
    : QDialog(parent), soundSync(soundSync), language(language)
{
    setObjectName(QStringLiteral("soundSyncDialog"));

    onBox = new QCheckBox(this);
    onBox->setObjectName(QStringLiteral("soundSyncOnBox"));
    stopNote = new QLabel(this);
    stopNote->setObjectName(QStringLiteral("soundSyncStopNote"));
    stopNote->setWordWrap(true);
    stopNote->setVisible(false);
    sourceBox = new QComboBox(this);
    sourceBox->setObjectName(QStringLiteral("soundSyncSourceBox"));
    for (BeatSource source : {BeatSource::Sound, BeatSource::Link, BeatSource::Tap})
        sourceBox->addItem(QString(), int(source));
    inputBox = new QComboBox(this);
    inputBox->setObjectName(QStringLiteral("soundSyncInputBox"));
    refreshInputs = new QPushButton(this);
    divisionBox = new QComboBox(this);
    divisionBox->setObjectName(QStringLiteral("soundSyncDivisionBox"));
    for (int beats : {1, 2, 4})
        divisionBox->addItem(QString(), beats);
    tempoBox = new QDoubleSpinBox(this);
    tempoBox->setObjectName(QStringLiteral("soundSyncTempoBox"));
    tempoBox->setRange(slowestBpm, fastestBpm);
    tempoBox->setDecimals(1);
    tempoBox->setValue(120);
    // A tempo goes to the session once typed in whole, not digit by digit.
    tempoBox->setKeyboardTracking(false);
    tapButton = new QPushButton(this);
    tapButton->setObjectName(QStringLiteral("soundSyncTapButton"));
    // T, as in the control window; the button has the focus after a click.
    tapButton->setShortcut(QKeySequence(Qt::Key_T));
    tapButton->setAutoRepeat(false);
    levelBar = new QProgressBar(this);
    levelBar->setObjectName(QStringLiteral("soundSyncLevelBar"));
    levelBar->setRange(0, 100);
    levelBar->setTextVisible(false);
    beatLamp = new QLabel(this);
    beatLamp->setObjectName(QStringLiteral("soundSyncBeatLamp"));
    beatLamp->setFixedSize(18, 18);
    beatLamp->setStyleSheet(QLatin1String(lampOff));
    bpmLabel = new QLabel(this);
    bpmLabel->setObjectName(QStringLiteral("soundSyncBpmLabel"));
    stateLabel = new QLabel(this);
    stateLabel->setObjectName(QStringLiteral("soundSyncStateLabel"));
    synchroHint = new QLabel(this);
    synchroHint->setObjectName(QStringLiteral("soundSyncSynchroHint"));
    synchroHint->setWordWrap(true);
    synchroButton = new QPushButton(this);
    synchroButton->setObjectName(QStringLiteral("soundSyncSynchroButton"));
    auto *buttons = new QDialogButtonBox(this);
    closeButton = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    closeButton->setObjectName(QStringLiteral("soundSyncCloseButton"));
    moduleNote = new QLabel(this);
    moduleNote->setObjectName(QStringLiteral("soundSyncModuleNote"));
    moduleNote->setWordWrap(true);
    moduleNote->setVisible(false);

    auto *inputRow = new QHBoxLayout;
    inputRow->addWidget(inputBox, 1);
    inputRow->addWidget(refreshInputs);
    auto *tempoRow = new QHBoxLayout;
    tempoRow->addWidget(tempoBox, 1);
    tempoRow->addWidget(tapButton);
    auto *beatRow = new QHBoxLayout;
    beatRow->addWidget(beatLamp);
    beatRow->addWidget(bpmLabel, 1);
    for (QLabel *&label : rowLabels)
        label = new QLabel(this);
    auto *form = new QFormLayout;
    form->addRow(rowLabels[0], sourceBox);
    form->addRow(rowLabels[1], inputRow);
    form->addRow(rowLabels[2], divisionBox);
    form->addRow(rowLabels[3], tempoRow);
    form->addRow(rowLabels[4], levelBar);
    form->addRow(rowLabels[5], beatRow);
    form->addRow(rowLabels[6], stateLabel);
    auto *layout = new QVBoxLayout(this);
    auto *synchroRow = new QHBoxLayout;
    synchroRow->addWidget(synchroHint, 1);
    synchroRow->addWidget(synchroButton);
    layout->addWidget(moduleNote);
    layout->addWidget(onBox);
    layout->addWidget(stopNote);
    layout->addLayout(form);
    layout->addLayout(synchroRow);
    layout->addWidget(buttons);

    connect(onBox, &QCheckBox::clicked, this, &SoundSyncDialog::switched);
    connect(inputBox, &QComboBox::activated, this,
            [this](int index) { emit inputChosen(inputBox->itemData(index).toString()); });
    connect(divisionBox, &QComboBox::activated, this,
            [this](int index) { emit divisionChosen(divisionBox->itemData(index).toInt()); });
    connect(sourceBox, &QComboBox::activated, this, [this](int index) {
        chosenSource = BeatSource(sourceBox->itemData(index).toInt());
        enableChoices();
        emit sourceChosen(chosenSource);
    });
    connect(tempoBox, &QDoubleSpinBox::valueChanged, this, &SoundSyncDialog::tempoChosen);
    connect(tapButton, &QPushButton::clicked, this, &SoundSyncDialog::tapped);
    connect(refreshInputs, &QPushButton::clicked, this, &SoundSyncDialog::inputsWanted);
    connect(synchroButton, &QPushButton::clicked, this, &SoundSyncDialog::switchSynchroOn);
    connect(buttons, &QDialogButtonBox::rejected, this, &SoundSyncDialog::reject);

    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &SoundSyncDialog::refresh);
    refreshTimer->start(refreshMs);
    retranslate();
}

void SoundSyncDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The inputs' names come from the lists and are made anew with them.
        if (playedFileName.isEmpty())
            emit inputsWanted();
        else
            showInputs({}, QString(), playedFileName);
    }
    QDialog::changeEvent(event);
}

void SoundSyncDialog::retranslate()
{
    // The tempo's decimal sign is the window language's, however the language was chosen.
    setLocale(localeOfLanguage(language.current()));
    setWindowTitle(tr("Синхронизация по звуку"));
    onBox->setText(tr("Шаг &по такту музыки"));
    refreshInputs->setText(tr("Обновить"));
    sourceBox->setItemText(0, tr("Звук со входа"));
    sourceBox->setItemText(1, tr("Ableton Link (сеть)"));
    sourceBox->setItemText(2, tr("Нажатия (Tap)"));
    tempoBox->setSuffix(tr(" уд/мин"));
    tapButton->setText(tr("Отстучать (T)"));
    divisionBox->setItemText(0, tr("Каждая доля"));
    divisionBox->setItemText(1, tr("Каждая вторая доля"));
    divisionBox->setItemText(2, tr("Каждый такт (4 доли)"));
    synchroHint->setText(tr("Шаги по такту идут, только когда включена «Внешняя синхронизация»."));
    synchroButton->setText(tr("Включить"));
    closeButton->setText(tr("Закрыть"));
    rowLabels[0]->setText(tr("Источник такта:"));
    rowLabels[1]->setText(tr("Вход:"));
    rowLabels[2]->setText(tr("Шаг:"));
    rowLabels[3]->setText(tr("Темп:"));
    rowLabels[4]->setText(tr("Уровень:"));
    rowLabels[5]->setText(tr("Такт:"));
    rowLabels[6]->setText(tr("Состояние:"));
    if (!moduleProblem.isEmpty())
        moduleNote->setText(moduleMissingNote(moduleProblem));
    showStopNote();
    refresh();
}

QString SoundSyncDialog::moduleMissingNote(const QString &problem)
{
    return tr("Модуль синхронизации со звуком не найден: %1").arg(problem);
}

QString SoundSyncDialog::doubtNote(LineDoubt doubt)
{
    QString why;
    switch (doubt) {
    case LineDoubt::None:
        return {};
    case LineDoubt::TempoOutOfRange:
        why = tr("темп сессии вне 20–999 уд/мин");
        break;
    case LineDoubt::BeatStandsStill:
        why = tr("доля сессии стоит на месте");
        break;
    case LineDoubt::BeatJumps:
        why = tr("доля сессии скачет");
        break;
    }
    return tr("Link: %1 — шаги идут в последнем верном темпе").arg(why);
}

void SoundSyncDialog::showStopped(const QString &why)
{
    stoppedWhy = why;
    showStopNote();
}

// The input as the list names it now, which is the input that was listened
// to: the choice cannot change while sound sync is on.
void SoundSyncDialog::showStopNote()
{
    stopNote->setVisible(!stoppedWhy.isEmpty());
    if (!stoppedWhy.isEmpty())
        stopNote->setText(tr("Синхронизация выключилась: %1 (вход «%2»)").arg(stoppedWhy, inputBox->currentText()));
    growToShowNotes();
}

// A note that appears would otherwise squeeze the rows below it to their
// least height: the dialog grows instead (it never shrinks on its own, so a
// size the user chose stays).
void SoundSyncDialog::growToShowNotes()
{
    // Its notes wrap: the height they need depends on the width.
    const int wanted = hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
    if (isVisible() && height() < wanted)
        resize(width(), wanted);
}

// As the window's own check box does: the window's refresh shows the change there.
void SoundSyncDialog::switchSynchroOn()
{
    sharedState.synchro.store(1);
    refresh();
}

void SoundSyncDialog::showModuleMissing(const QString &problem)
{
    moduleProblem = problem;
    moduleNote->setText(moduleMissingNote(problem));
    moduleNote->setVisible(true);
    growToShowNotes();
    enableChoices();
}

// Without the module nothing can be chosen; a file played for this run
// leaves only the switch, the source and the division. The input belongs to
// the sound, the tempo and the Tap button to Link and taps.
void SoundSyncDialog::enableChoices()
{
    const bool moduleThere = moduleProblem.isEmpty();
    const bool fromSound = chosenSource == BeatSource::Sound;
    onBox->setEnabled(moduleThere);
    sourceBox->setEnabled(moduleThere);
    divisionBox->setEnabled(moduleThere);
    inputBox->setEnabled(moduleThere && fromSound && playedFileName.isEmpty());
    refreshInputs->setEnabled(moduleThere && fromSound && playedFileName.isEmpty());
    tempoBox->setEnabled(moduleThere && !fromSound);
    tapButton->setEnabled(moduleThere && !fromSound);
}

void SoundSyncDialog::showInputs(const QList<QPair<QString, QString>> &inputs, const QString &chosenKey,
                                 const QString &fileName)
{
    const QSignalBlocker blocker(inputBox);
    inputBox->clear();
    playedFileName = fileName;
    enableChoices();
    if (!fileName.isEmpty()) {
        inputBox->addItem(tr("Файл: %1").arg(fileName), QString());
        showStopNote();
        return;
    }
    inputBox->addItem(tr("По умолчанию"), QString());
    for (const auto &input : inputs)
        inputBox->addItem(input.second, input.first);
    const int chosen = inputBox->findData(chosenKey);
    if (chosen >= 0) {
        inputBox->setCurrentIndex(chosen);
    } else {
        // A stored input that is not there now stays chosen, so that it is used again when it comes back.
        inputBox->addItem(tr("%1 (нет сейчас)").arg(chosenKey), chosenKey);
        inputBox->setCurrentIndex(inputBox->count() - 1);
    }
    showStopNote();
}

void SoundSyncDialog::showChoice(bool on, int beatsPerPulse, BeatSource source)
{
    onBox->setChecked(on);
    const int index = divisionBox->findData(beatsPerPulse);
    divisionBox->setCurrentIndex(index >= 0 ? index : 0);
    chosenSource = source;
    sourceBox->setCurrentIndex(std::max(0, sourceBox->findData(int(source))));
    enableChoices();
}

void SoundSyncDialog::showMode(PulseScheduler::Mode mode)
{
    switch (mode) {
    case PulseScheduler::Mode::Silent:
        stateLabel->setText(tr("слушаю, такта нет"));
        break;
    case PulseScheduler::Mode::Following:
        stateLabel->setText(sharedState.synchro.load() != 0
                                ? tr("шаг за ударами")
                                : tr("удары слышны, но шагов нет: «Внешняя синхронизация» выключена"));
        break;
    case PulseScheduler::Mode::Locked:
        stateLabel->setText(tr("в такт"));
        break;
    }
}

void SoundSyncDialog::refresh()
{
    const bool synchroOff = sharedState.synchro.load() == 0;
    if (synchroHint->isVisibleTo(this) != synchroOff) {
        synchroHint->setVisible(synchroOff);
        synchroButton->setVisible(synchroOff);
        growToShowNotes();
    }
    const SoundSyncMeter *meter = soundSync ? soundSync->meter() : nullptr;
    onBox->setChecked(meter != nullptr);
    if (meter && !stoppedWhy.isEmpty())
        showStopped(QString());
    if (!meter) {
        levelBar->setValue(0);
        bpmLabel->setText(tr("— уд/мин"));
        stateLabel->setText(tr("выключена"));
        beatLamp->setStyleSheet(QLatin1String(lampOff));
        return;
    }
    const int bpmTenths = meter->bpmTenths.load();
    bpmLabel->setText(bpmTenths > 0 ? tr("%1 уд/мин").arg(locale().toString(bpmTenths / 10.0, 'f', 1)) : tr("— уд/мин"));
    showPulses(*meter);
    if (soundSync->source() != BeatSource::Sound) {
        levelBar->setValue(0);
        showBeatSource(*meter);
        return;
    }

    const double level = meter->levelPermille.load() / 1000.0;
    const double db = level > 0 ? 20 * std::log10(level) : meterFloorDb;
    const int heard = int(std::lround(100 * (1 - std::max(db, meterFloorDb) / meterFloorDb)));
    levelBar->setValue(std::max(heard, levelBar->value() - meterFallPerRefresh));

    if (meter->noSteadyBeat.load() != 0)
        stateLabel->setText(tr("ровный такт не найден"));
    else
        showMode(PulseScheduler::Mode(meter->mode.load()));
}

// Link's peers, or why the session is not followed; whether the taps have
// made a tempo yet, and whether it makes steps; the tempo field follows the
// source's tempo while the operator is not typing in it.
void SoundSyncDialog::showBeatSource(const SoundSyncMeter &meter)
{
    const int peers = meter.peers.load();
    const int bpmTenths = meter.bpmTenths.load();
    const auto doubt = LineDoubt(meter.doubt.load());
    if (soundSync->source() == BeatSource::Link) {
        if (doubt != LineDoubt::None)
            stateLabel->setText(doubtNote(doubt));
        else
            stateLabel->setText(peers > 0 ? tr("участников Link: %1").arg(peers) : tr("нет участников Link"));
    } else if (bpmTenths <= 0) {
        stateLabel->setText(tr("отстучите такт: три нажатия или больше"));
    } else {
        stateLabel->setText(sharedState.synchro.load() != 0
                                ? tr("шаг по нажатиям")
                                : tr("такт отстучан, но шагов нет: «Внешняя синхронизация» выключена"));
    }
    if (bpmTenths > 0 && !tempoBox->hasFocus()) {
        const QSignalBlocker blocker(tempoBox);
        tempoBox->setValue(bpmTenths / 10.0);
    }
}

void SoundSyncDialog::showPulses(const SoundSyncMeter &meter)
{
    const std::int64_t pulses = meter.pulses.load();
    if (pulses != pulsesSeen) {
        pulsesSeen = pulses;
        lampTicksLeft = lampRefreshes;
    }
    beatLamp->setStyleSheet(QLatin1String(lampTicksLeft > 0 ? lampOn : lampOff));
    if (lampTicksLeft > 0)
        --lampTicksLeft;
}
