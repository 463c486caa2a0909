#pragma once

#include "audio/pulsescheduler.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class SoundSync;

// The sound-sync dialog: on/off, the input, the division, and what the
// analysis hears (level, a lamp on each pulse, the tempo, whether it is on
// the beat). It only shows and asks; SoundSyncControls does the switching.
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
    void showChoice(bool on, int beatsPerPulse);
    // Without the module: the dialog says so, and its controls are off.
    void showModuleMissing(const QString &problem);

signals:
    void switched(bool on);
    void inputChosen(const QString &key);
    void divisionChosen(int beatsPerPulse);
    void inputsWanted();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void refresh();
    void showMode(PulseScheduler::Mode mode);
    void enableChoices();

    const SoundSync *soundSync;
    QCheckBox *onBox;
    QComboBox *inputBox;
    QPushButton *refreshInputs;
    QComboBox *divisionBox;
    QProgressBar *levelBar;
    QLabel *beatLamp;
    QLabel *bpmLabel;
    QLabel *stateLabel;
    QLabel *synchroHint;
    QLabel *moduleNote;
    QString moduleProblem;  // empty while the module is there
    std::array<QLabel *, 5> rowLabels{};  // input, division, level, beat, state
    QTimer *refreshTimer;
    QString playedFileName;
    std::int64_t pulsesSeen = 0;
    int lampTicksLeft = 0;
};
