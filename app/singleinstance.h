#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

// One running program per settings file: two copies with the same settings
// would overwrite each other's changes. The first start holds a lock file in
// the runtime directory for its whole life and listens on a local socket
// beside it; a second start finds the lock taken and asks through the socket
// for the running window to come to the front. Both names are derived from
// the settings file's path, so programs with different settings (another
// XDG_CONFIG_HOME) run side by side.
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

    Claim claim();
    // After AlreadyRunning: asks the running program to show its window,
    // trying for up to timeoutMs. Empty when it answered, else why not.
    QString askRunningToShow(int timeoutMs);
    QString problem() const { return why; }

    QString lockPath() const { return lock.fileName(); }
    QString socketPath() const { return socket; }

signals:
    // A later start asked for the window.
    void showRequested();

private:
    void answer();

    const QString runtimeDirPath;
    QLockFile lock;
    QString socket;
    QLocalServer *server = nullptr;
    QString why;
};

// Where the lock and the socket go: the user's runtime directory.
QString runtimeDirectory();
