#pragma once

#include "audio/beatline.h"
#include "audio/beatsource.h"
#include "audio/pulsescheduler.h"

#include <QDialog>

#include <array>
#include <cstdint>

class LanguageSwitch;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class SoundSync;
struct SoundSyncMeter;

// The sound-sync dialog: on/off, where the beat comes from (the sound, a Link
// session, taps), the input, the division, a tempo to set and a Tap button,
// and what the source gives (level, a lamp on each pulse, the tempo, whether
// it is on the beat, Link's peers, why a Link session is not followed), why
// sound sync went off by itself, and, while «Внешняя синхронизация» is off
// and so no beat makes a step, a button that switches it on. It only shows
// and asks; SoundSyncControls does the switching. Numbers follow the
// window's language.
class SoundSyncDialog : public QDialog
{
    Q_OBJECT

public:
    // soundSync: null when its module could not be loaded (see showModuleMissing).
    SoundSyncDialog(const SoundSync *soundSync, const LanguageSwitch &language, QWidget *parent = nullptr);

    // The line that says the module could not be loaded, and why (the
    // loader's own words), in the window's language.
    static QString moduleMissingNote(const QString &problem);
    // The line that says why a Link session is not followed; empty for None.
    static QString doubtNote(LineDoubt doubt);

    // The inputs to offer (key, name), the chosen key, and a file played for
    // this run (then the input cannot be changed here).
    void showInputs(const QList<QPair<QString, QString>> &inputs, const QString &chosenKey, const QString &fileName);
    void showChoice(bool on, int beatsPerPulse, BeatSource source);
    // Without the module: the dialog says so, and its controls are off.
    void showModuleMissing(const QString &problem);
    // Sound sync went off by itself (why, without the input's name, in the
    // window's language): the dialog says so, naming the chosen input as its
    // list does, until sound sync is on again. Empty: nothing to say.
    void showStopped(const QString &why);

signals:
    void switched(bool on);
    void inputChosen(const QString &key);
    void divisionChosen(int beatsPerPulse);
    void sourceChosen(BeatSource source);
    void tempoChosen(double bpm);
    void tapped();
    void inputsWanted();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void refresh();
    void showMode(PulseScheduler::Mode mode);
    void showBeatSource(const SoundSyncMeter &meter);
    void showStopNote();
    void growToShowNotes();
    void switchSynchroOn();
    void showPulses(const SoundSyncMeter &meter);
    void enableChoices();

    const SoundSync *soundSync;
    const LanguageSwitch &language;
    QCheckBox *onBox;
    QLabel *stopNote;
    QString stoppedWhy;  // empty while there is nothing to say
    QComboBox *sourceBox;
    QComboBox *inputBox;
    QPushButton *refreshInputs;
    QComboBox *divisionBox;
    QDoubleSpinBox *tempoBox;
    QPushButton *tapButton;
    QProgressBar *levelBar;
    QLabel *beatLamp;
    QLabel *bpmLabel;
    QLabel *stateLabel;
    QLabel *synchroHint;
    QPushButton *synchroButton;
    QPushButton *closeButton;
    QLabel *moduleNote;
    QString moduleProblem;  // empty while the module is there
    std::array<QLabel *, 7> rowLabels{};  // source, input, division, tempo, level, beat, state
    QTimer *refreshTimer;
    QString playedFileName;
    BeatSource chosenSource = BeatSource::Sound;
    std::int64_t pulsesSeen = 0;
    int lampTicksLeft = 0;
};
