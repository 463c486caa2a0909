#pragma once

#include <QString>

class QCoreApplication;

// What the program's own command-line options ask for. Qt's standard options
// (-platform, -style, ...) are taken by the application object beforehand.
struct CommandLine
{
    // --audio-file: a sound file played as the sound input, with sound sync
    // on for this run; empty when not given.
    QString audioFile;
};

// Whether the arguments ask only for --help or --version, which the program
// answers without a display (before the GUI application object exists).
bool asksForHelpOrVersion(int argc, char **argv);

// Parses the options of the running application. --help and --version print
// their text on standard output and end the process with status 0; an unknown
// option prints the error and the usage on standard error and ends it with 2.
CommandLine parseCommandLine(const QCoreApplication &app);
