#pragma once

#include <QString>

enum class PortLibraryStatus;
struct PortLibraryState;

// The status-bar note for a port that cannot be used (library missing, or
// which of its two functions is missing); empty when the port is ready.
QString portStatusNote(PortLibraryStatus status, const QString &libraryError);

// The status-bar note for what a library that describes itself says: its
// output cannot be used (and will not be until the program is started again),
// or the real port could not be used and the simulated one plays; empty while
// the chosen output plays.
QString portStateNote(const PortLibraryState &state);
