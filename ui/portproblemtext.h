#pragma once

#include <QString>

struct PortLibraryState;
struct PortOutput;
struct PortProblem;

// What the operator can do about a problem that the driver library reports,
// in the window's language: its reason code worded with the code's arguments
// (one table of codes for the status-bar note and the port dialog both). The
// library's own English line for a code this program does not know, or one
// whose arguments are missing.
QString portProblemFix(const PortProblem &problem);

// Whether an output of the library can be used, and if not, why and what to
// do: "можно использовать", or "нельзя использовать: " and the fix.
QString outputAvailability(const PortOutput &output);

// Whether the File menu's driver installer fixes the problem: it loads ppdev
// and gives the user the group lp.
bool installerFixes(const PortProblem &problem);

// The program's own line for standard error, in the window's language, when
// the port cannot be used (or gave way to the simulated one) for a reason
// that the installer fixes: the library's line says what is wrong and how to
// fix it by hand, but knows neither this program's menus nor its language.
// Empty otherwise.
QString installerNote(const PortLibraryState &state);
