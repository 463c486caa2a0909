// The page's files in the window's language: every text they hold is one the
// translation knows, an English page holds no Russian, a text is escaped for
// where it stands, and the pairing page says where the code is found.

#include "remote/pagetexts.h"
#include "ui/language.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

// Two of the tests run once for each file found in the resources, so a new page file is covered
// without a change here. The other two use fixed inputs.
class TestRemotePage : public QObject
{
    Q_OBJECT

private slots:
    void everyTextIsKnown_data();
    void everyTextIsKnown();
    void englishPageHasNoRussian_data();
    void englishPageHasNoRussian();
    void textsAreEscaped();
    void pairingPageNamesWhereTheCodeIs_data();
    void pairingPageNamesWhereTheCodeIs();
};

namespace {
// Shared by the two data functions: one column and one row per file directly under :/remote. The
// iterator is not told to enter subdirectories.
void addPageFiles()
{
    QTest::addColumn<QString>("file");
    QDirIterator files(QStringLiteral(":/remote"));
    int count = 0;
    while (files.hasNext()) {
        const QString name = files.next();
        // The path is also the row's name, so a failure says which file it is about.
        QTest::newRow(qPrintable(name)) << name;
        ++count;
    }
    // With too few files the tests would have little or nothing to check, so the run ends here.
    if (count < 5)
        qFatal("the page's files are missing from the resources");
}

// Ends the run when a file cannot be read; an empty result would look like a page without any
// texts.
QByteArray contentOf(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(name));
    return file.readAll();
}
} // namespace

void TestRemotePage::everyTextIsKnown_data()
{
    addPageFiles();
}

void TestRemotePage::everyTextIsKnown()
{
    QFETCH(QString, file);
    const QStringList known = PageTexts::known();
    // Stops at the first unknown text and prints it.
    for (const QString &text : PageTexts::placeholders(contentOf(file)))
        QVERIFY2(known.contains(text), qPrintable(text));
}

void TestRemotePage::englishPageHasNoRussian_data()
{
    addPageFiles();
}

void TestRemotePage::englishPageHasNoRussian()
{
    QFETCH(QString, file);
    LanguageSwitch language;
    // render is not told the Language, so the switch has to be made before it. The "en" passed
    // below is expected in the page's lang attribute.
    QVERIFY(language.apply(Language::English));
    const QString rendered = QString::fromUtf8(
        PageTexts::render(contentOf(file), PageTexts::kindOf(file), QStringLiteral("en")));
    // The Cyrillic block. The plus takes in a whole run of letters, so the failure message shows a
    // word and not one letter.
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]+"));
    const QRegularExpressionMatch russian = cyrillic.match(rendered);
    QVERIFY2(!russian.hasMatch(), qPrintable(russian.captured()));
    // An opening brace pair left in the result would be a placeholder that was not replaced.
    QVERIFY(!rendered.contains(QLatin1String("{{")));
    if (file.endsWith(QLatin1String(".html")))
        QVERIFY(rendered.contains(QLatin1String("<html lang=\"en\">")));
}

void TestRemotePage::textsAreEscaped()
{
    // Only the placeholder's text is escaped, the paragraph around it stays. Both kinds of quotes
    // are replaced, so the text can also stand inside an attribute.
    const QByteArray html = PageTexts::render("<p>{{a<b & \"c\" 'd'}}</p>", PageTexts::Kind::Html, QStringLiteral("ru"));
    QCOMPARE(html, QByteArray("<p>a&lt;b &amp; &quot;c&quot; &#39;d&#39;</p>"));
    const QByteArray script = PageTexts::render("x = '{{it's \"</script>\\\n}}';", PageTexts::Kind::Script, QStringLiteral("ru"));
    QCOMPARE(script, QByteArray("x = 'it\\u0027s \\\"\\u003c/script>\\\\\\n';"));
}

// The window's dialog shows the code, and so does standard output when the
// program was started with --remote: the page names both.
void TestRemotePage::pairingPageNamesWhereTheCodeIs_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QStringList>("named");
    // The menu path is translated, the command line is the same in both languages.
    QTest::newRow("Russian") << false << QStringList{"Настройки → Удалённое управление…", "lumora --remote"};
    QTest::newRow("English") << true << QStringList{"Settings → Remote control…", "lumora --remote"};
}

void TestRemotePage::pairingPageNamesWhereTheCodeIs()
{
    QFETCH(bool, english);
    QFETCH(QStringList, named);
    LanguageSwitch language;
    QVERIFY(language.apply(english ? Language::English : Language::Russian));
    // "xx" is no language of the program: the texts have to follow the LanguageSwitch above, not
    // this argument.
    const QString page = QString::fromUtf8(PageTexts::render(contentOf(QStringLiteral(":/remote/pair.html")),
                                                             PageTexts::Kind::Html, QStringLiteral("xx")));
    for (const QString &place : named)
        QVERIFY2(page.contains(place), qPrintable(place));
}

QTEST_MAIN(TestRemotePage)
#include "tst_remotepage.moc"
