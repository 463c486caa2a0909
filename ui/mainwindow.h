#pragma once

#include "loader/portlibraryinfo.h"
#include "ui/portstatuswatch.h"
#include "ui/statusrefresh.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class AutoSaveWatch;
class DriverInstall;
class EffectCatalog;
class EffectEditor;
class PortDialog;
class RecoveryNote;
class HelpWindow;
class LampPanelOffer;
class LanguageSwitch;
class MiniDisplay;
class QCheckBox;
class QCloseEvent;
class QEvent;
class SharedInt;
class SoundSyncControls;
class StatusNote;
class Ui_MainWindow;
enum class PortLibraryStatus;

// The control window: shows the shared control state, lets the operator change
// it, and mirrors what the engine and the front-panel keys change (refreshed
// every 20 ms). It never talks to the port worker directly.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Called by main once the port worker has looked for the driver library:
    // when the port cannot be used, a lasting note in the status bar says why,
    // since otherwise the operator only sees dark lamps.
    void showPortStatus(PortLibraryStatus status, const QString &libraryError);
    // Called by main with the driver library's own account of its port (see
    // PortLibraryInfo): the note says why the port cannot be used, or that
    // the simulated port plays in place of an unreachable real one, and
    // follows the port while the program runs.
    void followPortLibrary(PortStatusWatch::AskState askState);
    // Starts the program again once this one has ended; empty when it
    // started, else why not.
    using RestartProgram = std::function<QString()>;
    // Called by main: the library that the port dialog asks and stores a
    // choice through, and how to start the program again so that a new
    // choice plays now. Without it the dialog says that the driver cannot
    // list its outputs, and a restart is refused.
    void offerPortChoice(const PortLibraryInfo &library, RestartProgram restart);
    // Called by main where the library can change its outputs while the show
    // plays: a choice stored in the port dialog then plays at once. change
    // opens the new outputs (empty, or why not); finish is asked until it
    // says that they play, and then the old ones are closed.
    using ChangeOutputs = std::function<QString(const QString &setting)>;
    using FinishOutputChange = std::function<bool()>;
    void offerOutputChange(ChangeOutputs change, FinishOutputChange finish);

    // Shows the window normally and asks for it to be the active one (a second
    // start of the program with the same settings asks for this).
    void bringToFront();

    // Whether the save that closing the window made failed: the program then
    // ends with a non-zero status.
    bool settingsLostAtClose() const { return saveFailedAtClose; }

    // Called when SIGTERM, SIGINT or SIGHUP is about to close the window
    // (CloseOnTerminationSignals). Nobody may be there to answer a question,
    // so the effect editor's unsaved work goes to the recovery file beside
    // the effects file (said in one line on standard error), the editor closes
    // without asking, and so does the window.
    void keepUnsavedWorkForSignal();

    // Sound sync's menu entry, dialog and notes, with the operator's choice
    // that the window loads and saves with its other settings. main starts
    // it (SoundSyncControls::begin) once the port plays.
    SoundSyncControls &soundSyncControls() { return *soundSync; }

protected:
    void closeEvent(QCloseEvent *e) override;
    // A language switch: every text of the window is set again.
    void changeEvent(QEvent *e) override;

private slots:
    void writeSettings();
    void readSettings();
    void on_pushButton_clicked();
    void on_checkBox_released();
    void on_checkBox_2_released();
    void on_checkBox_3_released();
    void on_checkBox_4_released();
    void on_checkBox_5_released();
    void on_checkBox_6_released();
    void on_checkBox_7_released();
    void on_checkBox_8_released();
    void on_spinBox_valueChanged(int arg1);
    void on_checkBox_9_released();
    void on_comboBox_currentIndexChanged(int index);
    void on_checkBox_10_released();
    void updateCaption();
    void lookForChangesToSave();
    void on_checkBox_11_released();
    void on_checkBox_12_released();
    void on_spinBox_2_valueChanged(int arg1);
    void on_pushButton_2_clicked();
    void on_checkBox_13_clicked();
    void on_pushButton_3_clicked();
    void on_checkBox_14_released();
    void on_action_triggered();
    void on_action_3_triggered();
    void on_action_6_triggered();
    void on_action_8_triggered(bool checked);
    void on_action_9_changed();
    void on_action_14_triggered();
    void on_action_5_triggered();
    void on_action_13_triggered();
    void on_action_11_triggered();
    void on_splitter_splitterMoved(int pos, int index);
    void on_horizontalSlider_2_valueChanged(int value);
    void on_horizontalSlider_3_valueChanged(int value);

private:
    QString saveSettings();
    void storeAutoSaveChoice(bool autoSave);
    void showSaveResult(const QString &problem);
    void watchForChangesToSave();
    void showLoadedState();
    void showOutputMask();
    void showRunningState();
    void updateDelayRange();
    void showDelayRangeLabel();
    void storeOutputBit(int bit);
    QCheckBox *outputBox(int bit) const;  // checkBox for bit 0 ... checkBox_8 for bit 7
    void setUpLanguageAndHelp();
    void retranslate();
    void showPortNote();
    // A passing status-bar message (nullptr clears it), kept by its source
    // text so that a language switch can show it anew.
    void showStatusMessage(const char *source);
    void restartForPortChoice();
    void awaitOutputChange();
    // Before the program closes: the effect editor's unsaved work is saved or
    // thrown away, as the operator answers. False when the program must stay
    // (Cancel, or a save that failed and says why in the editor).
    bool effectWorkSettled();
    void offerRecoveredEffects();
    void openRecoveredEffects();
    void dropRecoveredEffects();
    void showRestartProblem(const QString &problem);

    Ui_MainWindow *ui;
    LanguageSwitch *languageSwitch;
    HelpWindow *helpWindow = nullptr;
    const char *statusMessageSource = nullptr;

    std::unique_ptr<MiniDisplay> miniDisplay;
    StatusRefresh *statusRefresh = nullptr;
    RefreshReads refreshReads;
    static constexpr int refreshIntervalMs = 20;
    int shownRunning = -1;  // the running state the Start/Stop button names

    StatusNote *portStatusLabel = nullptr;
    LampPanelOffer *lampPanelOffer = nullptr;  // beside the port note
    std::optional<PortLibraryStatus> portStatus;
    QString portLibraryError;
    std::optional<PortLibraryState> portState;  // what the library said last
    PortStatusWatch *portWatch = nullptr;
    // Looks for changes to save at every few refreshes, on the refresh's own
    // wake-up rather than a timer's of its own.
    AutoSaveWatch *autoSaveWatch = nullptr;
    int refreshesSinceSaveLook = 0;
    DriverInstall *driverInstall = nullptr;
    PortLibraryInfo portLibrary{nullptr, nullptr, nullptr};
    // The open port dialog, if any: one at a time (it deletes itself on close).
    QPointer<PortDialog> portDialog;
    RestartProgram restartProgram;
    ChangeOutputs changeOutputs;
    FinishOutputChange finishOutputChange;
    QTimer *outputChangeTimer = nullptr;
    bool saveFailedAtClose = false;

    // The built-in and the operator's own effects; the editor while it is open.
    EffectCatalog *effectCatalog = nullptr;
    EffectEditor *effectEditor = nullptr;
    // The offer of the work that a signal kept at the last run's end.
    RecoveryNote *recoveryNote = nullptr;
    bool closingOnSignal = false;
    SoundSyncControls *soundSync = nullptr;
};
