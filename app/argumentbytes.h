#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The command line as the system gives it is bytes, and a file name among them
// need not be UTF-8 (a name made under another encoding, copied from an old
// disk). Qt reads each argument as UTF-8 and turns a byte that does not fit
// into U+FFFD, after which that file can no longer be found. Here such a byte
// becomes a code unit that no UTF-8 text gives, a lone low surrogate
// U+DC80..U+DCFF (as Python's "surrogateescape"), so that the name's bytes come
// back exactly; valid UTF-8 reads as usual.

// One argument's bytes as text; bytesOfArgument gives them back.
QString textOfArgument(const QByteArray &bytes);
QByteArray bytesOfArgument(const QString &text);

// argv[0] to argv[argc - 1] as textOfArgument reads them.
QStringList argumentTexts(int argc, char **argv);
