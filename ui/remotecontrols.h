#pragma once

#include "remote/remotemoduleloader.h"
#include "settings/remotechoice.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMainWindow;
class QTimer;
class RemoteDialog;
class StatusNote;

// Puts remote control into the control window: the Settings menu's entry and
// its dialog, the stored choice applied at the start, --remote for one run,
// a lasting mark in the status bar while remote control is on (with the
// devices connected), and a note there while an address that tried too many
// wrong codes waits, or everybody does. The server is the module's
// (remote/remotemodule.h), loaded on first use: when the dialog opens, when
// the stored choice is on, or with --remote. Without the module the dialog
// says so and the show plays on.
class RemoteControls : public QObject
{
    Q_OBJECT

public:
    // What the page may see and switch of sound sync.
    struct SoundSyncAccess
    {
        std::function<bool()> isOn;
        std::function<void(bool on)> switchOn;
        std::function<std::int64_t()> pulses;
    };

    RemoteControls(QMainWindow *window, SoundSyncAccess soundSync,
                   QStringList moduleDirectories = RemoteModuleLoader::programDirectories());
    ~RemoteControls() override;

    // The stored choice, or remote control for this run only (forThisRun):
    // on address:port when given (else where the choice says), and the page's
    // address and the pairing code printed on standard output.
    void begin(bool forThisRun = false, const QString &address = QString(), int port = 0);

    void openDialog();

    // The server, once the module is loaded (for the tests).
    remote::Server *server() const { return remoteServer.get(); }
    bool moduleLoaded() const { return loader.loaded(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class ProgramHost;

    bool ensureServer();
    void listen(const remote::ListenChoice &choice);
    void switchOn(bool on);
    void choosePort(int port);
    void chooseAddresses(const QStringList &addresses);
    void forget(const QString &id);
    void store();

    void devicesChanged(const std::vector<remote::PairedDevice> &devices);
    void codeChanged(const std::string &code);
    void addressBlocked(const std::string &address, int seconds);
    void pairingPaused(int seconds);
    void pagesChanged(int devices);
    void showBlockedNote();
    void showState();
    void printAddressAndCode();
    void printCode(const std::string &code);

    void showInDialog();
    void showCodeInDialog();
    void retranslate();

    QMainWindow *window;
    SoundSyncAccess soundSync;
    QAction *action;
    RemoteModuleLoader loader;
    std::unique_ptr<ProgramHost> host;
    std::unique_ptr<remote::Server> remoteServer;
    RemoteChoice choice;
    bool printing = false;  // --remote: new codes go to standard output too
    std::string printedCode;
    QString listenProblem;
    QPointer<RemoteDialog> dialog;
    StatusNote *noteLabel = nullptr;
    QLabel *stateLabel = nullptr;
    int devicesConnected = 0;
    QHash<QString, qint64> blockedUntil;  // address -> QDateTime ms since epoch
    qint64 pausedUntil = 0;               // everybody waits until then
    QTimer *noteTimer;
};
