#pragma once

#include <QString>

// The settings store's file on disk, and what stands in a save's way there.

// The file that QSettings keeps the program's settings in.
QString settingsFilePath();

// A save killed between creating the store's lock file and writing its owner
// into it leaves an empty lock, which QSettings honours for 30 s: every save
// meanwhile would freeze the window that long. Before a save, a lock file that
// names no owner, or an owner that no longer runs, is removed. A lock that a
// live process holds stays, however old. An empty lock younger than a few
// seconds may still be in the making; it is waited out first (QLockFile writes
// its owner right after creating the file). lockPath is the lock file itself
// (the settings file's name with ".lock").
void removeAbandonedLock(const QString &lockPath);

// Why a save to settingsFile failed, in a few English words for a message on
// standard error ("... is not a directory", "Permission denied"), found by
// trying what the save does: create the directory, open the file for writing.
QString settingsWriteProblem(const QString &settingsFile);
