/*
 * Picks one of two languages, remembers the choice and puts it into effect. startLanguage()
 * prefers the stored code to the system's locale, and LanguageSwitch::apply() swaps the
 * application's translators, keeping at most one of its own two installed. Storing is separate:
 * apply() writes no setting, and storeLanguage() changes no text on the screen. terminalLanguage()
 * and translatedText() use neither the settings nor the installed translators.
 */
#include "ui/language.h"

#include "settings/settingskeys.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>

#include <memory>
#include <utility>

namespace {

constexpr char englishTranslation[] = ":/i18n/lumora_en.qm";
// Qt's own texts in Russian: Qt's base module is all the window shows of Qt.
constexpr char qtRussianTranslation[] = "qtbase_ru";

// The program's own settings store, where the window keeps everything else.
std::unique_ptr<QSettings> programSettings()
{
    return std::make_unique<QSettings>(QLatin1String(SettingsKey::Organization),
                                       QLatin1String(SettingsKey::Application));
}

// Said once: a switch back and forth would say it again.
bool loadQtRussian(QTranslator &qtRussian)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (qtRussian.load(QLatin1String(qtRussianTranslation), folder))
        return true;
    static bool warned = false;
    if (!std::exchange(warned, true))
        qWarning("Lumora: Qt's Russian texts (%s.qm, package qt6-translations-l10n) are not in %s: Qt's own "
                 "dialogs and buttons speak English",
                 qtRussianTranslation, qPrintable(folder));
    return false;
}

} // namespace

QString languageCode(Language language)
{
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("ru");
}

Language languageFromCode(const QString &code)
{
    return code == QLatin1String("en") ? Language::English : Language::Russian;
}

QLocale localeOfLanguage(Language language)
{
    return language == Language::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                         : QLocale(QLocale::Russian, QLocale::Russia);
}

Language languageOfLocale(const QLocale &locale)
{
    return locale.language() == QLocale::English ? Language::English : Language::Russian;
}

Language startLanguage()
{
    const auto settings = programSettings();
    // A stored code wins even when it is unknown: "de" gives Russian, and the system's locale is
    // not asked.
    if (settings->contains(SettingsKey::Language))
        return languageFromCode(settings->value(SettingsKey::Language).toString());
    return languageOfLocale(QLocale::system());
}

Language terminalLanguage()
{
    // An empty variable counts as unset. With LC_ALL=C and LANG=ru_RU.UTF-8 the loop stops at
    // LC_ALL and gives English.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray locale = qgetenv(variable);
        if (!locale.isEmpty())
            return locale.startsWith("ru") ? Language::Russian : Language::English;
    }
    return Language::English;
}

bool storeLanguage(Language language)
{
    const auto settings = programSettings();
    settings->setValue(SettingsKey::Language, languageCode(language));
    // setValue() alone may leave the write for later; sync() makes it now, so that status() can
    // report a failure.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

QString translatedText(Language language, const char *context, const char *source)
{
    if (language == Language::English) {
        // Loaded on the first English request and kept, a failed load included; later calls then
        // return the source text.
        static QTranslator english;
        static const bool loaded = english.load(QLatin1String(englishTranslation));
        const QString translation = loaded ? english.translate(context, source) : QString();
        if (!translation.isEmpty())
            return translation;
    }
    return QString::fromUtf8(source);
}

LanguageSwitch::LanguageSwitch(QObject *parent) : QObject(parent) {}

// Installing the same translator twice would list it twice, and one removal
// would then leave English in place.
bool LanguageSwitch::apply(Language language)
{
    // Before the first apply() currentLanguage is empty and equals neither language, so even
    // Russian goes through.
    if (language == currentLanguage)
        return true;
    if (language == Language::English) {
        // Loaded before anything is removed, so a failure leaves the installed translators as they
        // were.
        if (translator.isEmpty() && !translator.load(QLatin1String(englishTranslation))) {
            qWarning("Lumora: the English translation %s cannot be loaded", englishTranslation);
            return false;
        }
        QCoreApplication::removeTranslator(&qtRussian);
        QCoreApplication::installTranslator(&translator);
    } else {
        QCoreApplication::removeTranslator(&translator);
        // A failed load does not stop the switch: qtRussian stays empty, and the next switch to
        // Russian tries again.
        if (!qtRussian.isEmpty() || loadQtRussian(qtRussian))
            QCoreApplication::installTranslator(&qtRussian);
    }
    currentLanguage = language;
    return true;
}
