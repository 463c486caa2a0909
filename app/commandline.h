#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the program's own command-line options ask for. Qt's standard options
// (-platform, -style, ...) are taken by the application object beforehand.
struct CommandLine
{
    bool startMinimized = false;  // --minimized: the window minimized, the mini display floating
    // --audio-file: a sound file played as the sound input, with sound sync
    // on for this run; empty when not given. The name's bytes as the command
    // line gave them, UTF-8 or not (app/argumentbytes.h).
    QByteArray audioFile;
    // --link: step on the beats of the Link session on the local network, with
    // sound sync on for this run.
    bool link = false;
    // --remote[=ADDRESS:PORT]: remote control on for this run, its page's
    // address and the pairing code printed on standard output. Without
    // ADDRESS:PORT the stored addresses and port (127.0.0.1:8470 at first).
    bool remote = false;
    QString remoteAddress;  // empty: the stored choice
    int remotePort = 0;     // 0: the stored choice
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

// Reads the arguments (the program's name first, each as argumentTexts reads
// it), printing nothing.
ParsedCommandLine readCommandLine(const QStringList &arguments);

// Parses the program's options: argc and argv as main got them, once the
// application object exists and has taken out Qt's own options. --help and
// --version print their text on standard output and end the process with
// status 0; an unknown option prints the error and the usage on standard error
// and ends it with 2.
CommandLine parseCommandLine(int argc, char **argv);
