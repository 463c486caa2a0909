#pragma once

#include <QString>

// The driver installer and its notes, as shipped in the driver/ folder beside
// the program. Paths are absolute and in the platform's separators.
struct DriverInstallFiles
{
    QString installer;
    QString notes;
};

// The two files under programDir (never the working directory: a relative
// path would start whatever file lies there under that name).
DriverInstallFiles driverInstallFiles(const QString &programDir);

// The same under the running program's own directory.
DriverInstallFiles driverInstallFilesBesideProgram();

// The message shown before the installer starts, linking to the notes file.
QString driverMessageText(const QString &notesPath);
