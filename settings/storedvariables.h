#pragma once

class QSettings;
struct SharedState;

// Loads the fourteen stored integers from an open settings store into the
// shared control state, in the store's key order, then brings them into range
// (see rangeguards.h). A missing key keeps the variable's current value; a
// value of the wrong type converts to 0 and is then brought into range.
void loadStoredVariables(const QSettings &settings, SharedState &state);
