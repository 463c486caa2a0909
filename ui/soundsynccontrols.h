#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class MonotonicClock;
class QAction;
class QMainWindow;
class QThread;
class SoundSync;
class SoundSyncDialog;
class StatusNote;

// Puts sound sync into the control window: an entry in the Settings menu that
// opens the sound-sync dialog, a lasting status-bar note when sound sync goes
// off by itself, and the stored choice (settings/soundsyncchoice.h) applied at
// the start and kept up to date as the operator changes it.
class SoundSyncControls : public QObject
{
    Q_OBJECT

public:
    SoundSyncControls(QMainWindow *window, SoundSync *soundSync);
    ~SoundSyncControls() override;

    // Starts what the settings ask for, or, when audioFile is given (the
    // name's bytes, UTF-8 or not), plays that file as the input with sound
    // sync on for this run only.
    void begin(const QByteArray &audioFile);

    void openDialog();
    // Switches sound sync as the dialog's switch does (the remote page's switch).
    void setOn(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();
    void switchOn(bool on);
    void chooseInput(const QString &key);
    void chooseDivision(int beatsPerPulse);
    void startChosenInput();
    void showNote(const QString &note);
    void showInputs();
    void fillInputs();
    void listMonitorsAway();

    QMainWindow *window;
    QAction *action;
    SoundSync *soundSync;
    std::unique_ptr<MonotonicClock> clock;
    QPointer<SoundSyncDialog> dialog;
    StatusNote *noteLabel = nullptr;
    QByteArray playedFile;
    // Asking the sound server for its outputs can take a while: it is done on
    // a thread of its own, and the dialog shows the last answer meanwhile.
    QThread *monitorLister = nullptr;
    QList<QPair<QString, QString>> listedMonitors;
    QList<QPair<QString, QString>> knownMonitors;
};
