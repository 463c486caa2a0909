#pragma once

#include <QString>
#include <QStringList>

// Starting the program again, for a change that only a new start takes up (the
// port is chosen once per run). The new program must not start playing while
// this one still lives: this one holds the port and the single-instance lock
// until its very end, so the new one would find both taken. The two are tied
// by a pipe whose only writing end this program keeps open until it dies; the
// new program reads until the kernel closes that end, and then waits for the
// process itself to be done, so it waits exactly as long as this program
// lives, however it ends, and no longer.

// Starts program with these arguments, detached, told to wait for this
// process to end. Empty when it started, else why not.
QString startProgramAgain(const QString &program, const QStringList &arguments);

// At the start of a program started by startProgramAgain: waits until the
// program that started it has ended, for at most timeoutMs. Does nothing in a
// program started any other way. Answers false when it gave up waiting.
bool waitForProgramBeforeRestart(int timeoutMs);

// The environment variables that carry the pipe and the old program's process
// id to the new program.
inline constexpr char restartWaitVariable[] = "LUMORA_RESTART_WAIT_FD";
inline constexpr char restartWaitPidVariable[] = "LUMORA_RESTART_WAIT_PID";
