#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// What the program's own command-line options ask for. Qt's standard options
// (-platform, -style, ...) are taken by the application object beforehand.
struct CommandLine
{
    bool startMinimized = false;  // --minimized: the window minimized, the mini display floating
    // --audio-file: a sound file played as the sound input, with sound sync
    // on for this run; empty when not given.
    QString audioFile;
};

// The outcome of reading the arguments, before anything is printed.
struct ParsedCommandLine
{
    enum class Action { Run, ShowHelp, ShowVersion, Fail };
    Action action = Action::Run;
    CommandLine options;
    QString errorText;  // Fail: what was wrong
};

// Whether the arguments ask only for --help or --version, which the program
// answers without a display (before the GUI application object exists).
bool asksForHelpOrVersion(int argc, char **argv);

// Reads the arguments (the program's name first), printing nothing.
ParsedCommandLine readCommandLine(const QStringList &arguments);

// Parses the options of the running application. --help and --version print
// their text on standard output and end the process with status 0; an unknown
// option prints the error and the usage on standard error and ends it with 2.
CommandLine parseCommandLine(const QCoreApplication &app);
