#pragma once

// Loading the port driver library "DLPortIO" at run time, and what was found
// of it. The engine's port worker (LptPort) keeps the library loaded for the
// whole life of the process.

#include <QFunctionPointer>
#include <QLibrary>
#include <QString>
#include <QStringList>

// What was found of the port driver library.
enum class PortLibraryStatus {
    Ready,                 // loaded, both port functions present
    LibraryMissing,        // no library "DLPortIO" could be loaded
    ReadFunctionMissing,   // loaded, but DlPortReadPortUchar is not exported
    WriteFunctionMissing,  // loaded, but DlPortWritePortUchar is not exported
    BothFunctionsMissing,  // loaded, but neither function is exported
};

// Where the program looks before the system's library path: its own
// directory, then the library directory of the install it belongs to.
QStringList programLibraryDirs();

// Loads "DLPortIO" into library from each of libraryDirs in turn, then from
// the system's library path. Answers the loader's own words for each place
// tried, one line each, when none could be loaded; empty once it is loaded.
QString loadPortLibrary(QLibrary &library, const QStringList &libraryDirs);

// One export of the library; null when the library lacks it or was not loaded.
QFunctionPointer resolvePortExport(QLibrary &library, const char *symbol);

// What was found, given whether the two port functions were resolved.
PortLibraryStatus portLibraryStatus(const QLibrary &library, bool readFunction, bool writeFunction);
