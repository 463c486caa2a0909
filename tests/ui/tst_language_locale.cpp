// A first start, with no language stored, follows the system's locale. CTest
// runs this program once per locale (see CMakeLists.txt), each time with the
// language it must come up in in LUMORA_EXPECTED_LANGUAGE.
#include "windowtestsupport.h"

#include "engine/sharedstate.h"
#include "ui/language.h"
#include "ui/mainwindow.h"

#include <QtWidgets>
#include <QTest>

class LanguageLocaleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstStartFollowsTheLocale();
    void aStoredChoiceOutweighsTheLocale();

private:
    SettingsSandbox sandbox;
    QString expected;
};

void LanguageLocaleTest::initTestCase()
{
    QVERIFY2(sandbox.isValid(), "no temporary directory for the settings store");
    expected = qEnvironmentVariable("LUMORA_EXPECTED_LANGUAGE");
    QVERIFY2(expected == QLatin1String("ru") || expected == QLatin1String("en"),
             "LUMORA_EXPECTED_LANGUAGE must be ru or en");
}

void LanguageLocaleTest::firstStartFollowsTheLocale()
{
    sandbox.clear();
    QCOMPARE(languageCode(startLanguage()), expected);
    auto window = buildWindow();
    QCOMPARE(child<QAction>(window.get(), "action_13")->text(),
             expected == QLatin1String("en") ? QStringLiteral("&Language") : QStringLiteral("&Язык"));
    QCOMPARE(child<QAction>(window.get(), "actionLanguageEnglish")->isChecked(), expected == QLatin1String("en"));
    // Following the locale stores nothing, so the next start follows it again.
    QVERIFY(!sandbox.storedValues().contains("Language"));
}

void LanguageLocaleTest::aStoredChoiceOutweighsTheLocale()
{
    const QString other = expected == QLatin1String("en") ? QStringLiteral("ru") : QStringLiteral("en");
    sandbox.store({{"Language", other}});
    QCOMPARE(languageCode(startLanguage()), other);
    sandbox.clear();
}

QTEST_MAIN(LanguageLocaleTest)
#include "tst_language_locale.moc"
