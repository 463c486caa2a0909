#pragma once

#include <QString>

class QSettings;

// Opens a stored array for reading, as QSettings::beginReadArray does
// (endArray() closes it), and gives the number of entries to read. A damaged
// or hand-edited file may say any size: 2147483647 would keep the reading
// loop busy for hours on the window's thread, through empty entries. So the
// count is the stored size bounded by most and by the entries present.
int beginReadStoredArray(QSettings &settings, const QString &array, int most);
