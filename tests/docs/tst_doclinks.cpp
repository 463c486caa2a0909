// The README and the pages in docs/: every relative link and picture leads to
// a file that is there (and to a heading that is there), every page can be
// reached from the README, and every picture in docs/ is shown somewhere.

#include "markdownlinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString sourceDir = QStringLiteral(LUMORA_SOURCE_DIR);

QStringList targetsOf(const QList<MarkdownLink> &links)
{
    QStringList targets;
    for (const MarkdownLink &link : links)
        targets.append(link.target);
    return targets;
}

// README.md and docs/*.md, as absolute paths.
QStringList pages()
{
    QStringList pages{QDir(sourceDir).absoluteFilePath(QStringLiteral("README.md"))};
    const QDir docs(sourceDir + QStringLiteral("/docs"));
    for (const QString &name : docs.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name))
        pages.append(docs.absoluteFilePath(name));
    return pages;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class DocLinksTest : public QObject
{
    Q_OBJECT

private slots:
    void linksAreFound_data();
    void linksAreFound();
    void headingsGetGitHubsAnchors_data();
    void headingsGetGitHubsAnchors();
    void repeatedHeadingsAreNumbered();
    void brokenLinksAreReported_data();
    void brokenLinksAreReported();
    void pagesHaveNoBrokenLinks_data();
    void pagesHaveNoBrokenLinks();
    void everyPageIsReachedFromTheReadme();
    void everyPictureInDocsIsShown();
};

void DocLinksTest::linksAreFound_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QStringList>("targets");

    QTest::newRow("link") << "See [the port](docs/outputs.md#the-port)." << QStringList{"docs/outputs.md#the-port"};
    QTest::newRow("picture") << "![The window](docs/window.png)" << QStringList{"docs/window.png"};
    QTest::newRow("two on a line") << "[a](x.md) and [b](y.md)" << QStringList{"x.md", "y.md"};
    QTest::newRow("title after the target") << "[a](b.md \"The title\")" << QStringList{"b.md"};
    QTest::newRow("target in angle brackets") << "[a](<my page.md>)" << QStringList{"my page.md"};
    QTest::newRow("parentheses in the target") << "[a](x_(1).md) text)" << QStringList{"x_(1).md"};
    QTest::newRow("text over two lines") << "[the wiring\ndiagram](wiring.svg)" << QStringList{"wiring.svg"};
    QTest::newRow("anchor on this page") << "[up](#top)" << QStringList{"#top"};
    QTest::newRow("empty target") << "[a]()" << QStringList{""};
    QTest::newRow("reference definition") << "[ref]: docs/x.md \"X\"" << QStringList{"docs/x.md"};
    QTest::newRow("HTML picture") << "<img src=\"docs/w.png\" width=\"400\">" << QStringList{"docs/w.png"};
    QTest::newRow("web and mail") << "[a](https://example.org/a.md) [b](mailto:a@example.org) [c](//host/x)"
                                  << QStringList{};
    QTest::newRow("code span") << "Type `[a](b.md)` as it stands, then [c](d.md)" << QStringList{"d.md"};
    QTest::newRow("fenced code") << "```\n[a](b.md)\n```\n[c](d.md)" << QStringList{"d.md"};
    QTest::newRow("fence of tildes holds backticks") << "~~~\n```\n[a](b.md)\n~~~\n[c](d.md)" << QStringList{"d.md"};
    QTest::newRow("indented code") << "Text\n\n    [a](b.md)\n\n[c](d.md)" << QStringList{"d.md"};
    QTest::newRow("indented line in a list goes on with the item")
        << "1. An item\n\n    [a](b.md)" << QStringList{"b.md"};
    QTest::newRow("indented code after a list ends")
        << "- An item\n\nA paragraph.\n\n    [a](b.md)" << QStringList{};
}

void DocLinksTest::linksAreFound()
{
    QFETCH(QString, markdown);
    QFETCH(QStringList, targets);

    QCOMPARE(targetsOf(relativeLinks(markdown)), targets);
}

void DocLinksTest::headingsGetGitHubsAnchors_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("anchor");

    QTest::newRow("words") << "## Set-up on a fresh Debian 12 machine" << "set-up-on-a-fresh-debian-12-machine";
    QTest::newRow("punctuation") << "## Languages in a terminal, and Qt's own texts"
                                 << "languages-in-a-terminal-and-qts-own-texts";
    QTest::newRow("code span") << "## How late the engine wakes: `wake_bench`" << "how-late-the-engine-wakes-wake_bench";
    QTest::newRow("Russian and quotes") << "### Меню «Настройки → Порт»" << "меню-настройки--порт";
    QTest::newRow("closing hashes") << "# Tests #" << "tests";
}

void DocLinksTest::headingsGetGitHubsAnchors()
{
    QFETCH(QString, markdown);
    QFETCH(QString, anchor);

    QCOMPARE(headingAnchors(markdown), QStringList{anchor});
}

void DocLinksTest::repeatedHeadingsAreNumbered()
{
    const QString markdown = QStringLiteral("# Examples\ntext\n## Examples\n```\n# not a heading\n```\n### Examples");
    QCOMPARE(headingAnchors(markdown), (QStringList{"examples", "examples-1", "examples-2"}));
}

// One page with one link, beside a page with a heading, a picture and a folder.
void DocLinksTest::brokenLinksAreReported_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("broken");

    QTest::newRow("page") << "[a](page.md)" << false;
    QTest::newRow("missing page") << "[a](gone.md)" << true;
    QTest::newRow("heading of a page") << "[a](page.md#a-section)" << false;
    QTest::newRow("missing heading") << "[a](page.md#nowhere)" << true;
    QTest::newRow("heading of this page") << "[a](#top)" << false;
    QTest::newRow("missing heading of this page") << "[a](#bottom)" << true;
    QTest::newRow("picture") << "![a](pictures/pic.png)" << false;
    QTest::newRow("missing picture") << "![a](pictures/lost.png)" << true;
    QTest::newRow("folder") << "[a](pictures/)" << false;
    QTest::newRow("up and back") << "[a](../site/page.md)" << false;
    QTest::newRow("percent-encoded name") << "[a](my%20notes.md)" << false;
    QTest::newRow("line anchor of another file") << "[a](pictures/pic.png#L3)" << false;
    QTest::newRow("no target") << "[a]()" << true;
}

void DocLinksTest::brokenLinksAreReported()
{
    QFETCH(QString, link);
    QFETCH(bool, broken);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir site(dir.filePath(QStringLiteral("site")));
    QVERIFY(QDir().mkpath(site.filePath(QStringLiteral("pictures"))));
    QVERIFY(writeFile(site.filePath(QStringLiteral("page.md")), "# Page\n\n## A section\n"));
    QVERIFY(writeFile(site.filePath(QStringLiteral("my notes.md")), "# Notes\n"));
    QVERIFY(writeFile(site.filePath(QStringLiteral("pictures/pic.png")), "\x89PNG"));
    const QString index = site.filePath(QStringLiteral("index.md"));
    QVERIFY(writeFile(index, "# Top\n\nSome text, then\n" + link.toUtf8() + "\n"));

    const QStringList found = brokenLinks(index);
    if (!broken) {
        QCOMPARE(found, QStringList{});
        return;
    }
    QCOMPARE(found.size(), 1);
    QVERIFY2(found.first().startsWith(QStringLiteral("line 4: ")), qPrintable(found.first()));
    QVERIFY2(found.first().contains(relativeLinks(link).value(0).target), qPrintable(found.first()));
}

void DocLinksTest::pagesHaveNoBrokenLinks_data()
{
    QTest::addColumn<QString>("page");

    for (const QString &page : pages())
        QTest::newRow(qPrintable(QDir(sourceDir).relativeFilePath(page))) << page;
}

void DocLinksTest::pagesHaveNoBrokenLinks()
{
    QFETCH(QString, page);

    QVERIFY2(QFileInfo(page).isFile(), qPrintable(page));
    const QStringList broken = brokenLinks(page);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

// A page that nothing leads to is a page nobody reads.
void DocLinksTest::everyPageIsReachedFromTheReadme()
{
    const QStringList all = pages();
    QSet<QString> reached{all.first()};
    QStringList toRead{all.first()};
    while (!toRead.isEmpty()) {
        for (const QString &file : linkedFiles(toRead.takeFirst())) {
            if (file.endsWith(QLatin1String(".md")) && !reached.contains(file)) {
                reached.insert(file);
                toRead.append(file);
            }
        }
    }
    QStringList unreached;
    for (const QString &page : all) {
        if (!reached.contains(page))
            unreached.append(QDir(sourceDir).relativeFilePath(page));
    }
    QVERIFY2(all.size() > 1, "docs/ has no pages");
    QVERIFY2(unreached.isEmpty(), qPrintable(unreached.join(QLatin1String(", "))));
}

void DocLinksTest::everyPictureInDocsIsShown()
{
    QSet<QString> shown;
    for (const QString &page : pages()) {
        for (const QString &file : linkedFiles(page))
            shown.insert(file);
    }
    const QDir docs(sourceDir + QStringLiteral("/docs"));
    const QStringList pictures = docs.entryList({QStringLiteral("*.png"), QStringLiteral("*.svg"),
                                                 QStringLiteral("*.jpg")},
                                                QDir::Files, QDir::Name);
    QVERIFY2(!pictures.isEmpty(), "docs/ has no pictures");
    QStringList unshown;
    for (const QString &name : pictures) {
        if (!shown.contains(docs.absoluteFilePath(name)))
            unshown.append(name);
    }
    QVERIFY2(unshown.isEmpty(), qPrintable(unshown.join(QLatin1String(", "))));
}

QTEST_GUILESS_MAIN(DocLinksTest)
#include "tst_doclinks.moc"
