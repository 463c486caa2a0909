// lumora-panel speaks the program's language: its window in English has no
// Russian left, and what it prints before it has a window follows the stored
// choice too.

#include "port/simport.h"
#include "tests/ui/visibletexts.h"
#include "tools/lumora-panel/panelwindow.h"
#include "ui/language.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestPanelLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowInEnglishHasNoRussian();
    void printedTextsFollowTheStoredChoice_data();
    void printedTextsFollowTheStoredChoice();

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

void TestPanelLanguage::printedTextsFollowTheStoredChoice_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("start");
    QTest::newRow("help, en") << "en" << QStringList{"--help"} << 0 << "usage: lumora-panel";
    QTest::newRow("help, ru") << "ru" << QStringList{"--help"} << 0 << "использование: lumora-panel";
    QTest::newRow("bad argument, en") << "en" << QStringList{"--bogus"} << 2
                                      << "lumora-panel: unknown argument \"--bogus\"";
    QTest::newRow("bad argument, unknown value") << "xx" << QStringList{"--bogus"} << 2
                                                 << "lumora-panel: непонятный аргумент \"--bogus\"";
}

void TestPanelLanguage::printedTextsFollowTheStoredChoice()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, start);
    QTemporaryDir config;
    QVERIFY(config.isValid());
    {
        QSettings settings(config.filePath("Tarsk Inc./Lumora.conf"), QSettings::IniFormat);
        settings.setValue("Language", stored);
    }
    QProcess panel;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config.path());
    panel.setProcessEnvironment(environment);
    panel.start(QStringLiteral(LUMORA_PANEL), arguments);
    QVERIFY2(panel.waitForFinished(10000), "lumora-panel did not finish");
    QCOMPARE(panel.exitCode(), exitCode);
    const QString printed = QString::fromUtf8(exitCode == 0 ? panel.readAllStandardOutput()
                                                            : panel.readAllStandardError());
    QVERIFY2(printed.startsWith(start), qPrintable(printed));
}

QTEST_MAIN(TestPanelLanguage)
#include "tst_panellanguage.moc"
