#pragma once

#include "audio/beatline.h"
#include "settings/soundsyncchoice.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class LanguageSwitch;
class QAction;
class QMainWindow;
class QThread;
class QTimer;
class SoundSync;
class SoundSyncDialog;
class StatusNote;
struct SharedState;

// Puts sound sync into the control window: an entry in the Settings menu that
// opens the sound-sync dialog, the T key that taps the beat, a lasting
// status-bar note when sound sync goes off by itself or while a Link
// session's timeline is not followed, and the operator's choice (settings/soundsyncchoice.h),
// applied at the start and kept up to date as the operator changes it; the
// window loads and saves it with its other settings.
//
// Sound sync itself lives in a module (audio/soundsyncloader.h), loaded the
// first time it is needed: when the dialog opens, when the stored choice
// switches it on at the start, or for a file played with --audio-file. A
// start with sound sync off never loads it. Without the module the dialog
// and the status bar say so and the show plays on.
class SoundSyncControls : public QObject
{
    Q_OBJECT

public:
    SoundSyncControls(QMainWindow *window, SharedState &shared, const LanguageSwitch &language);
    ~SoundSyncControls() override;

    // The choice stored in the settings; set before begin().
    void setChoice(const SoundSyncChoice &stored) { chosen = stored; }
    const SoundSyncChoice &choice() const { return chosen; }

    // Starts what the choice asks for, or, when audioFile is given (the
    // name's bytes, UTF-8 or not), plays that file as the input with sound
    // sync on for this run only; or, with link, follows the Link session for
    // this run only.
    void begin(const QByteArray &audioFile, bool link = false);

    void openDialog();
    // The operator's tap (the T key, the dialog's button): taps make the
    // tempo while Link or taps are followed; otherwise a passing message says so.
    void tap();

    // Sound sync from the module: null until something asked for it, and
    // when the module could not be loaded.
    SoundSync *soundSync() const { return loaded.get(); }

    // Switches sound sync as the dialog's switch does (the remote page's switch).
    void setOn(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SoundSync *load();
    void retranslate();
    void switchOn(bool on);
    void chooseInput(const QString &key);
    void chooseDivision(int beatsPerPulse);
    void chooseSource(BeatSource source);
    void chooseTempo(double bpm);
    void startChosenSource();
    void startChosenInput();
    void followLink();
    void showNote(const QString &note);
    void sayNote();
    void stoppedByItself(const QString &note, const QString &why);
    void showStopped(const QString &why);
    void watchLinkDoubt();
    void showInputs();
    void fillInputs();
    void listMonitorsAway();

    QMainWindow *window;
    SharedState &shared;
    const LanguageSwitch &language;
    QAction *action;
    QAction *tapAction;
    SoundSyncChoice chosen;
    std::unique_ptr<SoundSync> loaded;
    bool loadTried = false;
    QString loadProblem;  // why the module could not be loaded, in English
    QPointer<SoundSyncDialog> dialog;
    StatusNote *noteLabel = nullptr;
    QString note;  // the lasting note of sound sync itself; a Link doubt is said in its place
    LineDoubt linkDoubt = LineDoubt::None;
    // While Link is followed: whether its session's timeline is, for the note.
    QTimer *linkDoubtWatch;
    // Why sound sync last went off by itself, for the dialog; empty once it is on again.
    QString stoppedWhy;
    QByteArray playedFile;
    QString playedFileName;
    // Asking the sound server for its outputs can take a while: it is done on
    // a thread of its own, and the dialog shows the last answer meanwhile.
    QThread *monitorLister = nullptr;
    QList<QPair<QString, QString>> listedMonitors;
    QList<QPair<QString, QString>> knownMonitors;
};
