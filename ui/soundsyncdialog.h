#pragma once

#include "audio/beatsource.h"
#include "audio/pulsescheduler.h"

#include <QDialog>

#include <array>
#include <cstdint>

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
// it is on the beat, Link's peers). It only shows and asks;
// SoundSyncControls does the switching.
class SoundSyncDialog : public QDialog
{
    Q_OBJECT

public:
    // soundSync: null when its module could not be loaded (see showModuleMissing).
    explicit SoundSyncDialog(const SoundSync *soundSync, QWidget *parent = nullptr);

    // The line that says the module could not be loaded, and why (the
    // loader's own words), in the window's language.
    static QString moduleMissingNote(const QString &problem);

    // The inputs to offer (key, name), the chosen key, and a file played for
    // this run (then the input cannot be changed here).
    void showInputs(const QList<QPair<QString, QString>> &inputs, const QString &chosenKey, const QString &fileName);
    void showChoice(bool on, int beatsPerPulse, BeatSource source);
    // Without the module: the dialog says so, and its controls are off.
    void showModuleMissing(const QString &problem);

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
    void showPulses(const SoundSyncMeter &meter);
    void enableChoices();

    const SoundSync *soundSync;
    QCheckBox *onBox;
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
    QLabel *moduleNote;
    QString moduleProblem;  // empty while the module is there
    std::array<QLabel *, 7> rowLabels{};  // source, input, division, tempo, level, beat, state
    QTimer *refreshTimer;
    QString playedFileName;
    BeatSource chosenSource = BeatSource::Sound;
    std::int64_t pulsesSeen = 0;
    int lampTicksLeft = 0;
};
