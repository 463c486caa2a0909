#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One running program per settings file: two copies with the same settings
// would overwrite each other's changes. The first start holds a lock file
// beside the settings file for its whole life; a second start finds the lock
// taken and asks through a local socket in the runtime directory for the
// running window to come to the front.
//
// Both are keyed by the settings file's canonical path, and the lock lives
// with the file itself, not in the runtime directory: a start through ssh or
// su, or in a session without XDG_RUNTIME_DIR (Qt then falls back to
// /tmp/runtime-$USER), or through a symlinked config folder, sees another
// runtime directory or another spelling of the same file, but the same lock.
// Programs with different settings (another XDG_CONFIG_HOME) run side by side.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        First,           // this program runs; it answers later starts
        AlreadyRunning,  // another program runs with these settings
        Unavailable,     // no lock could be made (see problem()); nothing is known
    };

    SingleInstance(const QString &settingsFile, const QString &runtimeDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Creates the settings folder when it is not there yet (a first start),
    // then takes the lock.
    Claim claim();
    // After AlreadyRunning: asks the running program to show its window,
    // trying for up to timeoutMs. Empty when it answered, else why not.
    QString askRunningToShow(int timeoutMs);
    QString problem() const { return why; }

    // Known after claim().
    QString lockPath() const;
    QString socketPath() const { return socket; }

signals:
    // A later start asked for the window.
    void showRequested();

private:
    void answer();
    // Who holds the lock, for a message: "process 123" or "process 123 on host".
    QString lockHolder() const;

    const QString settingsFile;
    const QString runtimeDirPath;
    std::unique_ptr<QLockFile> lock;
    QString socket;
    QLocalServer *server = nullptr;
    QString why;
};

// Where the socket goes: the user's runtime directory.
QString runtimeDirectory();

// The settings file's path with every symlink and "." or ".." resolved, also
// for a file that does not exist yet (its folder must exist). Empty when the
// folder does not exist.
QString canonicalSettingsPath(const QString &settingsFile);
