#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>

#include <optional>

class QLocale;

// The interface languages. Russian is the program's own: its texts are the
// source texts in the code and the form, and it needs no translation. English
// comes from translations/lumora_en.ts, built into the program.
enum class Language { Russian, English };

// "ru" or "en", as stored under the settings key "Language".
QString languageCode(Language language);
// A stored code: "en" is English; anything else (absent, empty, unknown) is Russian.
Language languageFromCode(const QString &code);
// English for an English locale; Russian for every other, the C locale included.
Language languageOfLocale(const QLocale &locale);
// The locale whose numbers go with the language (120,0 in Russian, 120.0 in
// English), whatever the system's locale is.
QLocale localeOfLanguage(Language language);

// The language to start in: the operator's stored choice, else the one of the
// system's locale (LC_ALL, then LC_MESSAGES, then LANG).
Language startLanguage();

// The language of what the programs print in a terminal (their help, a wrong
// argument): the terminal's, as every command-line tool follows it, whatever
// the window speaks. The first of LC_ALL, LC_MESSAGES and LANG that is set
// decides: Russian for a Russian locale, English for any other, the C locale
// included (a program's untranslated texts, and the language of the manual
// pages made from the help).
Language terminalLanguage();
// Stores the operator's choice at once; false when the store cannot be written.
bool storeLanguage(Language language);

// source (a text of context) in language, without an application object:
// for what a tool prints before it has one.
QString translatedText(Language language, const char *context, const char *source);

// Puts a language into effect for the whole application: installs the English
// translation, or takes it away for Russian. Qt's own texts (the file
// dialogs, the message boxes' buttons) are English in Qt itself: for Russian
// their translation from Qt's translations folder is installed (Debian's
// qt6-translations-l10n), and taken away again for English. Qt then sends
// every widget a LanguageChange event, on which each one sets its texts again.
class LanguageSwitch : public QObject
{
    Q_OBJECT

public:
    explicit LanguageSwitch(QObject *parent = nullptr);

    // False, with the language left as it was, when our English translation
    // cannot be loaded. Without Qt's Russian texts the window still speaks
    // Russian, Qt's dialogs English; a warning says where they were looked for.
    bool apply(Language language);
    Language current() const { return currentLanguage.value_or(Language::Russian); }

private:
    QTranslator translator;
    QTranslator qtRussian;
    // Nothing until the first apply, which installs Qt's Russian texts for Russian.
    std::optional<Language> currentLanguage;
};
