#pragma once

#include <QString>

// The driver installer and its notes, as shipped in the driver/ folder: beside
// the program in the build tree, in share/lumora/ of an install. Paths are
// absolute and in the platform's separators.
struct DriverInstallFiles
{
    QString installer;
    QString notes;
};

// The two files for a program in programDir: in its driver/ folder, else in
// its install's share/lumora/driver/, else (neither there) the first place.
// Never the working directory: a relative path would start whatever file lies
// there under that name.
DriverInstallFiles driverInstallFiles(const QString &programDir);

// The same for the running program.
DriverInstallFiles driverInstallFilesBesideProgram();

// The message shown before the installer starts, linking to the notes file.
QString driverMessageText(const QString &notesPath);
