#pragma once

#include <QString>

#include <optional>

enum class PortLibraryStatus;
struct PortLibraryState;

// The status-bar note for a port that cannot be used (library missing, or
// which of its two functions is missing); empty when the port is ready.
QString portStatusNote(PortLibraryStatus status, const QString &libraryError);

// The status-bar note for what a library that describes itself says: its
// output cannot be used (and will not be until the program is started again),
// or its own choice ended on the simulated port (there is no real port, or
// the real one could not be used); empty while the output chosen by the user
// plays.
QString portStateNote(const PortLibraryState &state);

// The simulated port ("sim:/path") that plays where the library's automatic
// choice ended on it; nothing for any other state (another output, a port the
// user chose, an output that cannot be used).
std::optional<QString> simulatedPortOfAutomaticChoice(const PortLibraryState &state);
