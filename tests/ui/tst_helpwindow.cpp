// The help window: opened from its menu entry and by F1, in the window's
// language, with the hold times written as that language writes numbers and
// the wiring diagram in its document; a language switch rewrites it.
#include "windowtestsupport.h"

#include "engine/keyholds.h"
#include "engine/sharedstate.h"
#include "ui/helpcontent.h"
#include "ui/helpwindow.h"
#include "ui/language.h"
#include "ui/mainwindow.h"
#include "ui/wiringdiagram.h"

#include <QtWidgets>
#include <QTest>

namespace {

HelpWindow *openHelp(MainWindow &window)
{
    child<QAction>(&window, "action_11")->trigger();
    return window.findChild<HelpWindow *>(QStringLiteral("helpWindow"));
}

QString helpText(HelpWindow *help)
{
    return child<QTextBrowser>(help, "helpText")->toPlainText();
}

} // namespace

class HelpWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void opensInTheChosenLanguage_data();
    void opensInTheChosenLanguage();
    void f1OpensIt();
    void followsALanguageSwitch();
    void oneHelpWindowHowEverOftenOpened();
    void secondsAsTheLanguageWritesThem_data();
    void secondsAsTheLanguageWritesThem();

private:
    SettingsSandbox sandbox;
};

void HelpWindowTest::initTestCase()
{
    QVERIFY2(sandbox.isValid(), "no temporary directory for the settings store");
}

void HelpWindowTest::init()
{
    sharedState.reset();
    sandbox.clear();
}

void HelpWindowTest::opensInTheChosenLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("phrases");
    QTest::newRow("ru") << "ru" << "Lumora — помощь"
                        << QStringList{"Клавиши передней панели", "Через 1,3 с включает или выключает случайный эффект",
                                       "Через 2,02 с включает или выключает внешнюю синхронизацию",
                                       "11 (Busy)", "17 (Select-in)", "никогда", "твердотельное реле"};
    QTest::newRow("en") << "en" << "Lumora — help"
                        << QStringList{"Front-panel keys", "After 1.3 s switches random effect on or off",
                                       "After 2.02 s switches external sync on or off",
                                       "11 (Busy)", "17 (Select-in)", "Never", "solid-state relay"};
}

void HelpWindowTest::opensInTheChosenLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QStringList, phrases);
    sandbox.store({{"Language", language}});
    auto window = buildWindow();
    HelpWindow *help = openHelp(*window);
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QVERIFY(help->isWindow());
    QCOMPARE(help->windowTitle(), title);
    const QString text = helpText(help);
    for (const QString &phrase : phrases)
        QVERIFY2(text.contains(phrase, Qt::CaseInsensitive), qPrintable(phrase));

    // The diagram is in the document, drawn in the same language.
    const QVariant image = child<QTextBrowser>(help, "helpText")
                               ->document()
                               ->resource(QTextDocument::ImageResource, QUrl(QLatin1String(wiringImageName)));
    QCOMPARE(image.typeId(), QMetaType::QImage);
    QCOMPARE(image.value<QImage>(), wiringDiagramImage());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);  // the main window stays usable
}

void HelpWindowTest::f1OpensIt()
{
    auto window = buildWindow();
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QCOMPARE(window->findChild<HelpWindow *>(), nullptr);
    QTest::keyClick(window.get(), Qt::Key_F1);
    auto *help = window->findChild<HelpWindow *>();
    QVERIFY(help);
    QVERIFY(help->isVisible());
}

void HelpWindowTest::followsALanguageSwitch()
{
    auto window = buildWindow();
    HelpWindow *help = openHelp(*window);
    QVERIFY(helpText(help).contains(QStringLiteral("Индикаторы")));
    const QImage russianDiagram = wiringDiagramImage();
    child<QAction>(window.get(), "actionLanguageEnglish")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(help->windowTitle(), QStringLiteral("Lumora — help"));
    QVERIFY(helpText(help).contains(QLatin1String("Indicators")));
    QVERIFY(!helpText(help).contains(QStringLiteral("Индикаторы")));
    const QImage shown = child<QTextBrowser>(help, "helpText")
                             ->document()
                             ->resource(QTextDocument::ImageResource, QUrl(QLatin1String(wiringImageName)))
                             .value<QImage>();
    QCOMPARE(shown, wiringDiagramImage());
    QVERIFY(shown != russianDiagram);
}

void HelpWindowTest::oneHelpWindowHowEverOftenOpened()
{
    auto window = buildWindow();
    HelpWindow *first = openHelp(*window);
    first->close();
    QCOMPARE(openHelp(*window), first);
    QVERIFY(first->isVisible());
    QCOMPARE(window->findChildren<HelpWindow *>().size(), 1);
}

void HelpWindowTest::secondsAsTheLanguageWritesThem_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");
    QTest::newRow("delay-up repeat") << KeyHold::delayUpRepeatTick << "0,34" << "0.34";
    QTest::newRow("random effect") << KeyHold::randomEffectToggleTick << "1,3" << "1.3";
    QTest::newRow("random delay period") << KeyHold::randomDelayTogglePeriod << "1,28" << "1.28";
    QTest::newRow("synchro") << KeyHold::synchroToggleTick << "2,02" << "2.02";
    QTest::newRow("a whole second") << 100 << "1" << "1";
}

void HelpWindowTest::secondsAsTheLanguageWritesThem()
{
    QFETCH(int, ticks);
    QFETCH(QString, russian);
    QFETCH(QString, english);
    QCOMPARE(tickSeconds(ticks, Language::Russian), russian);
    QCOMPARE(tickSeconds(ticks, Language::English), english);
}

QTEST_MAIN(HelpWindowTest)
#include "tst_helpwindow.moc"
