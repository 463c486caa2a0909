#pragma once

#include <QString>

// "year.month.day.hour.minute" of this build, without leading zeros.
QString buildStamp();

// The About box's rich text with that stamp and the version of this build.
QString aboutText(const QString &stamp);
