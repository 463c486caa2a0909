#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The page's files hold their texts in Russian, the program's own language,
// as {{text}}; each is served as its translation in the window's language
// (context "RemotePage", English from translations/lumora_en.ts), escaped
// for where it stands. {{@lang}} is the language's code.
namespace PageTexts {

enum class Kind { Html, Script, Other };

// The kind of a page file by its name's ending.
Kind kindOf(const QString &fileName);

// The file with every {{...}} replaced.
QByteArray render(const QByteArray &file, Kind kind, const QString &languageCode);

// The texts between {{ and }} in a file, variables (@...) left out.
QStringList placeholders(const QByteArray &file);

// Every text the page files may hold, for lupdate and for the test that no
// text of theirs is left out of it.
QStringList known();

}
