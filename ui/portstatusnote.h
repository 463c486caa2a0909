#pragma once

#include <QString>

enum class PortLibraryStatus;

// The status-bar note for a port that cannot be used (library missing, or
// which of its two functions is missing); empty when the port is ready.
QString portStatusNote(PortLibraryStatus status, const QString &libraryError);
