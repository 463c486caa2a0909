#pragma once

#include "remote/remotemodule.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

// Finds and loads the remote-control module (lumora-remote) on first use:
// from the program's own directory, then from its install's library
// directory, never from the system's library path.
class RemoteModuleLoader
{
public:
    // The program's two directories.
    RemoteModuleLoader();
    // These directories instead (the tests).
    explicit RemoteModuleLoader(QStringList directories);
    ~RemoteModuleLoader();

    // Loads the module if it is not loaded yet; null when it cannot be
    // loaded, with error() saying why.
    remote::CreateFunction create();
    bool loaded() const { return library.isLoaded(); }
    // What went wrong, one line per place tried.
    QString error() const { return problem; }

    static QStringList programDirectories();

private:
    QStringList directories;
    QLibrary library;
    remote::CreateFunction function = nullptr;
    QString problem;
};
