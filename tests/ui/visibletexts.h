#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class QWidget;

// Every text a user can see on a window and everything in it: window titles,
// tool tips, What's This and status tips, button, label and group box texts,
// combo box entries, menu titles, the texts of every action, status bar
// messages, progress bar formats and text browser contents. Keyed by the
// widget's path of object names (class and position for unnamed ones) and the
// property, so that two captures of the same window can be compared.
QMap<QString, QString> visibleTexts(QWidget *root);

// The entries whose text has a Cyrillic letter in it, as "key: text".
QStringList cyrillicEntries(const QMap<QString, QString> &texts);
