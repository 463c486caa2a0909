// lumora-panel's window speaks the program's language: in English it has no
// Russian left. (What it prints speaks the terminal's: tests/e2e's command-line
// test.)

#include "port/simport.h"
#include "tests/ui/visibletexts.h"
#include "tools/lumora-panel/panelwindow.h"
#include "ui/language.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestPanelLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowInEnglishHasNoRussian();

private:
    std::unique_ptr<PanelWindow> panelWindow();

    QTemporaryDir dir;
    std::unique_ptr<dlportio::SimPort> port;
};

void TestPanelLanguage::initTestCase()
{
    QVERIFY2(dir.isValid(), "no temporary directory");
    dlportio::SimPort::Opened opened = dlportio::SimPort::open(dir.filePath("port.sim").toStdString());
    QVERIFY2(opened.port, opened.error.c_str());
    port = std::move(opened.port);
}

std::unique_ptr<PanelWindow> TestPanelLanguage::panelWindow()
{
    auto window = std::make_unique<PanelWindow>(*port);
    window->poll(dlportio::monotonicNowNs());
    return window;
}

void TestPanelLanguage::windowInEnglishHasNoRussian()
{
    const QMap<QString, QString> russian = visibleTexts(panelWindow().get());
    QVERIFY(!cyrillicEntries(russian).isEmpty());
    QCOMPARE(russian.value("PanelWindow#0:windowTitle"), QStringLiteral("Lumora — передняя панель"));

    LanguageSwitch languages;
    QVERIFY(languages.apply(Language::English));
    const QMap<QString, QString> english = visibleTexts(panelWindow().get());
    QCOMPARE(english.keys(), russian.keys());
    QCOMPARE(cyrillicEntries(english), QStringList());
    QCOMPARE(english.value("PanelWindow#0:windowTitle"), QStringLiteral("Lumora — front panel"));
}

QTEST_MAIN(TestPanelLanguage)
#include "tst_panellanguage.moc"
