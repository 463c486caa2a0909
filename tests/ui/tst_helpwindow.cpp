// The help window: opened from its menu entry and by F1, in the window's
// language, with the hold times written as that language writes numbers and
// the wiring diagram in its document; a language switch rewrites it. Every
// menu path it names is one the menus have, each menu's row names all its
// entries, and it fits a netbook's screen as well as a desktop's.
#include "windowtestsupport.h"

#include "engine/keyholds.h"
#include "engine/sharedstate.h"
#include "ui/helpcontent.h"
#include "ui/helpwindow.h"
#include "ui/language.h"
#include "ui/mainwindow.h"
#include "ui/remotecontrols.h"
#include "ui/wiringdiagram.h"

#include <QtWidgets>
#include <QTest>

namespace {

// Triggers the menu's own action and then looks the window up by object name among the main
// window's descendants. The main window owns the result, so callers must not delete it, and it is
// null when no window of that name exists.
HelpWindow *openHelp(MainWindow &window)
{
    child<QAction>(&window, "action_11")->trigger();
    return window.findChild<HelpWindow *>(QStringLiteral("helpWindow"));
}

QString helpText(HelpWindow *help)
{
    // Qt's plain text drops formatting and turns non-breaking spaces into ordinary ones, so a
    // phrase such as "1.3 s" matches however its space was written.
    return child<QTextBrowser>(help, "helpText")->toPlainText();
}

// The spaces belong to the separator: split on it, "A → B" gives "A" and "B". An arrow written
// without them stays inside one name, though sectionsOf still notices it because it searches for
// the trimmed arrow.
const QString arrow = QStringLiteral(" → ");

// An entry's text as a reader of the menu sees it: Qt's icon text leaves out
// the mnemonic's marker and "...", and the "…" of an entry that opens a
// window is left out as well.
QString shownName(const QAction *entry)
{
    // For "&Port…" the icon text is "Port…", and the chop below leaves "Port". Help text is
    // compared with this form, so it has to name entries without marker or ellipsis.
    QString name = entry->iconText();
    if (name.endsWith(QChar(0x2026)))
        name.chop(1);
    return name.trimmed();
}

// The entry a path of names leads to from the window's menu bar, or null.
QAction *entryAt(QMainWindow &window, const QStringList &path)
{
    // Holds the entries of the level being searched: first the menu bar's own, then those of the
    // menu reached last.
    QList<QAction *> entries = window.menuBar()->actions();
    QAction *reached = nullptr;
    for (const QString &name : path) {
        if (reached) {
            // A submenu is opened only when another name follows, so a path may end on a menu as
            // well as on a plain entry. A name that follows a plain entry makes the whole path
            // fail.
            if (!reached->menu())
                return nullptr;
            entries = reached->menu()->actions();
        }
        // Hidden entries count as absent, so help that names one is caught. The match is exact and
        // case-sensitive, and the first of two equal names wins.
        const auto found = std::find_if(entries.cbegin(), entries.cend(), [&name](const QAction *entry) {
            return !entry->isSeparator() && entry->isVisible() && shownName(entry) == name;
        });
        if (found == entries.cend())
            return nullptr;
        reached = *found;
    }
    return reached;
}

// A section of the help as a reader meets it: its heading, the menu paths it
// names (set in bold) and any arrow outside them, which would be a path no
// check looks at.
struct Section
{
    QString heading;
    // Each path is kept as the whole text of its bold fragment, arrows included; the tests split
    // it themselves before calling entryAt.
    QStringList menuPaths;
    QStringList strayArrows;
};

// Walks the document block by block. A level 2 heading starts a new section, and later blocks add
// their arrows to the section started last.
QList<Section> sectionsOf(const QTextDocument *document)
{
    QList<Section> sections;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 2) {
            sections.append({block.text(), {}, {}});
            continue;
        }
        // A fragment is a run of text in one character format, so a path in bold arrives whole and
        // plain words between two paths keep them apart. Two bold paths with nothing between them
        // would come out as one.
        for (auto part = block.begin(); !part.atEnd(); ++part) {
            const QTextFragment fragment = part.fragment();
            // The empty check drops arrows that stand before the first heading and also keeps
            // last() below from being called on an empty list.
            if (!fragment.text().contains(arrow.trimmed()) || sections.isEmpty())
                continue;
            if (fragment.charFormat().fontWeight() >= QFont::Bold)
                sections.last().menuPaths.append(fragment.text());
            else
                sections.last().strayArrows.append(fragment.text());
        }
    }
    return sections;
}

// Selects from the cell's first to its last cursor position. If the cell holds several blocks, the
// selected text joins them with Unicode paragraph separators, not newlines, so a phrase is found
// only within one block.
QString cellText(const QTextTableCell &cell)
{
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// The second cell of every table row whose first cell names the menu.
QStringList rowsNaming(const QTextDocument *document, const QString &menu)
{
    QStringList found;
    QSet<QPair<const QTextTable *, int>> seen;  // a cell may hold several blocks
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // The table is null for a block outside any table. A table with one column is passed over
        // as well, since it has no second cell to return.
        const QTextTable *table = QTextCursor(block).currentTable();
        if (!table || table->columns() < 2)
            continue;
        const QTextTableCell cell = table->cellAt(block.position());
        // The key pairs the table with the row, because row numbers start again at 0 in the next
        // table.
        if (cell.column() != 0 || seen.contains({table, cell.row()}))
            continue;
        // Recorded before the text is compared, so a row is judged once whether it matches or not.
        seen.insert({table, cell.row()});
        // A substring match: the first cell may say more than the menu's name. The caller
        // therefore checks that exactly one row came back.
        if (cellText(cell).contains(menu))
            found.append(cellText(table->cellAt(cell.row(), 1)));
    }
    return found;
}

// The window as the program builds it: remote control adds its entry to the
// Settings menu. No module directory: nothing is loaded, nothing listens.
struct ProgramWindow
{
    // Declared before remote, which takes its pointer. Members are destroyed in reverse order, so
    // remote goes while the window still exists; swapping the two lines would break both.
    std::unique_ptr<MainWindow> window = buildWindow();
    RemoteControls remote{window.get(), {}, {}};
};

} // namespace

// Qt Test calls init before each test function and each of its data rows. A row that needs a
// certain language stores it first and builds the window afterwards.
class HelpWindowTest : public QObject
{
    Q_OBJECT

public:
    // Two screens side by side: a netbook's 1024×600 and a desktop's.
    static void initMain() { qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" HELP_TEST_SCREENS); }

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
    void sectionLeadsToItsMenuEntry_data();
    void sectionLeadsToItsMenuEntry();
    void everyMenuPathIsInTheMenus_data();
    void everyMenuPathIsInTheMenus();
    void menuRowNamesEveryEntry_data();
    void menuRowNamesEveryEntry();
    void fitsTheScreen_data();
    void fitsTheScreen();

private:
    // One settings store serves the whole run, which is why init empties it.
    SettingsSandbox sandbox;
};

void HelpWindowTest::initTestCase()
{
    // A failure here makes Qt Test skip the remaining tests, so none of them runs without the
    // temporary store.
    QVERIFY2(sandbox.isValid(), "no temporary directory for the settings store");
}

void HelpWindowTest::init()
{
    // This state is global and outlives the windows, so without the reset one row would start from
    // what the previous row left behind.
    sharedState.reset();
    sandbox.clear();
}

void HelpWindowTest::opensInTheChosenLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    // The times in these phrases are the ones secondsAsTheLanguageWritesThem expects for
    // randomEffectToggleTick and synchroToggleTick, so a changed hold time has to be updated in
    // both places.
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
    // The help is a descendant of the main window, as findChild shows, yet it must be a window of
    // its own and not a widget embedded in it.
    QVERIFY(help->isWindow());
    QCOMPARE(help->windowTitle(), title);
    // Phrases are compared without regard to case, so "Never" matches at the start of a sentence
    // as well as inside one.
    const QString text = helpText(help);
    for (const QString &phrase : phrases)
        QVERIFY2(text.contains(phrase, Qt::CaseInsensitive), qPrintable(phrase));

    // The diagram is in the document, drawn in the same language.
    const QVariant image = child<QTextBrowser>(help, "helpText")
                               ->document()
                               ->resource(QTextDocument::ImageResource, QUrl(QLatin1String(wiringImageName)));
    // Checked before the value is taken: a missing resource gives a QVariant of another type, and
    // the failure then says so instead of showing up as a null image.
    QCOMPARE(image.typeId(), QMetaType::QImage);
    QCOMPARE(image.value<QImage>(), wiringDiagramImage());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);  // the main window stays usable
}

void HelpWindowTest::f1OpensIt()
{
    auto window = buildWindow();
    window->show();
    // A key shortcut needs an active window, so the test waits for activation before it sends F1.
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // No help window exists yet, so the one found after the key press must have come from it.
    QCOMPARE(window->findChild<HelpWindow *>(), nullptr);
    QTest::keyClick(window.get(), Qt::Key_F1);
    auto *help = window->findChild<HelpWindow *>();
    QVERIFY(help);
    QVERIFY(help->isVisible());
}

void HelpWindowTest::followsALanguageSwitch()
{
    // No language is stored here, and the test counts on the help starting in Russian.
    auto window = buildWindow();
    HelpWindow *help = openHelp(*window);
    QVERIFY(helpText(help).contains(QStringLiteral("Индикаторы")));
    // Kept before the switch, because wiringDiagramImage draws in the language current at the time
    // of the call and could not give the Russian picture later.
    const QImage russianDiagram = wiringDiagramImage();
    child<QAction>(window.get(), "actionLanguageEnglish")->trigger();
    // Qt posts the language change to top-level windows instead of delivering it at once. No event
    // loop runs here, so the events are sent by hand before the help is read again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(help->windowTitle(), QStringLiteral("Lumora — help"));
    QVERIFY(helpText(help).contains(QLatin1String("Indicators")));
    QVERIFY(!helpText(help).contains(QStringLiteral("Индикаторы")));
    const QImage shown = child<QTextBrowser>(help, "helpText")
                             ->document()
                             ->resource(QTextDocument::ImageResource, QUrl(QLatin1String(wiringImageName)))
                             .value<QImage>();
    // Both comparisons are needed: the first catches a picture left over from before the switch,
    // the second a diagram that looks the same in both languages.
    QCOMPARE(shown, wiringDiagramImage());
    QVERIFY(shown != russianDiagram);
}

void HelpWindowTest::oneHelpWindowHowEverOftenOpened()
{
    auto window = buildWindow();
    HelpWindow *first = openHelp(*window);
    // Closing must only hide the window. Opening it again has to give the same pointer, and the
    // count below rules out a second window beside it.
    first->close();
    QCOMPARE(openHelp(*window), first);
    QVERIFY(first->isVisible());
    QCOMPARE(window->findChildren<HelpWindow *>().size(), 1);
}

void HelpWindowTest::secondsAsTheLanguageWritesThem_data()
{
    // A hundred ticks make one second, as the last row shows, so 34 ticks read "0.34" and 130 read
    // "1.3", without the trailing zero. The other rows take their ticks from KeyHold, so changing
    // one of those constants fails its row.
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

void HelpWindowTest::sectionLeadsToItsMenuEntry_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("entry");  // the object name of the entry the section must name
    // Russian heading, English heading and the entry's object name. Headings are compared exactly,
    // so rewording one in the help means changing it here too.
    const QList<std::array<const char *, 3>> sections = {
        {"Окно", "The window", "action_9"},
        {"Порт", "Port", "action_3"},
        {"Выходы", "Outputs", "action_5"},
        {"Свои эффекты", "Your own effects", "action_14"},
        {"Синхронизация по звуку", "Sync to music", "soundSyncAction"},
        {"Ableton Link и отстукивание такта", "Ableton Link and tap tempo", "soundSyncAction"},
        {"Пульт на телефоне", "The remote on a phone", "remoteControlAction"},
        {"Язык", "Language", "action_13"},
    };
    for (const auto &[russian, english, entry] : sections) {
        QTest::addRow("ru %s", entry) << "ru" << QString::fromUtf8(russian) << entry;
        QTest::addRow("en %s", english) << "en" << QString::fromUtf8(english) << entry;
    }
}

void HelpWindowTest::sectionLeadsToItsMenuEntry()
{
    QFETCH(QString, language);
    QFETCH(QString, heading);
    QFETCH(QString, entry);
    sandbox.store({{"Language", language}});
    // A bare main window would not do: the remote control entry is in the menu only once
    // RemoteControls has added it.
    ProgramWindow program;
    HelpWindow *help = openHelp(*program.window);
    const QList<Section> sections = sectionsOf(child<QTextBrowser>(help, "helpText")->document());
    const auto section = std::find_if(sections.cbegin(), sections.cend(),
                                      [&heading](const Section &some) { return some.heading == heading; });
    QVERIFY2(section != sections.cend(), qPrintable(heading));
    QStringList reached;
    for (const QString &path : section->menuPaths) {
        // One path that leads to the expected entry is enough. Paths that lead nowhere are passed
        // over here and reported by everyMenuPathIsInTheMenus.
        if (const QAction *found = entryAt(*program.window, path.split(arrow)))
            reached << found->objectName();
    }
    QVERIFY2(reached.contains(entry), qPrintable(section->menuPaths.join(QLatin1String("; "))));
}

void HelpWindowTest::everyMenuPathIsInTheMenus_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("ru") << "ru";
    QTest::newRow("en") << "en";
}

void HelpWindowTest::everyMenuPathIsInTheMenus()
{
    QFETCH(QString, language);
    sandbox.store({{"Language", language}});
    ProgramWindow program;
    HelpWindow *help = openHelp(*program.window);
    const QList<Section> sections = sectionsOf(child<QTextBrowser>(help, "helpText")->document());
    // This minimum and the one on paths below keep the test from passing on nothing, for instance
    // if headings or bold text were no longer recognised. With 11 sections at least 5 paths are
    // needed, since 11 / 2 rounds down.
    QVERIFY(sections.size() >= 11);
    int paths = 0;
    for (const Section &section : sections) {
        QCOMPARE(section.strayArrows, QStringList());
        for (const QString &path : section.menuPaths) {
            QVERIFY2(entryAt(*program.window, path.split(arrow)),
                     qPrintable(QStringLiteral("%1: %2").arg(section.heading, path)));
            ++paths;
        }
    }
    QVERIFY(paths >= sections.size() / 2);
}

void HelpWindowTest::menuRowNamesEveryEntry_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("menu");
    for (const char *language : {"ru", "en"}) {
        // Menus are given by object name because their titles change with the language; the test
        // reads the shown title from the menu itself.
        QTest::addRow("%s File", language) << language << "menu";
        QTest::addRow("%s Settings", language) << language << "menu_3";
        QTest::addRow("%s Help", language) << language << "menu_2";
    }
}

void HelpWindowTest::menuRowNamesEveryEntry()
{
    QFETCH(QString, language);
    QFETCH(QString, menu);
    sandbox.store({{"Language", language}});
    ProgramWindow program;
    HelpWindow *help = openHelp(*program.window);
    const QMenu *shown = child<QMenu>(program.window.get(), qPrintable(menu));
    const QStringList rows = rowsNaming(child<QTextBrowser>(help, "helpText")->document(),
                                        shownName(shown->menuAction()));
    // Exactly one row must name the menu, which also makes first() below valid.
    QCOMPARE(rows.size(), 1);
    int entries = 0;
    for (const QAction *entry : shown->actions()) {
        if (entry->isSeparator())
            continue;
        // Unlike entryAt, this loop does not skip hidden entries: whatever the menu holds apart
        // from separators must be in the row.
        QVERIFY2(rows.first().contains(shownName(entry)), qPrintable(shownName(entry)));
        ++entries;
    }
    QVERIFY(entries >= 2);
}

void HelpWindowTest::fitsTheScreen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::newRow("netbook 1024x600") << "netbook";
    QTest::newRow("desktop 1920x1080") << "desktop";
}

void HelpWindowTest::fitsTheScreen()
{
    QFETCH(QString, screen);
    const QList<QScreen *> screens = QGuiApplication::screens();
    const auto named = std::find_if(screens.cbegin(), screens.cend(),
                                    [&screen](const QScreen *some) { return some->name() == screen; });
    // The names come from the screen configuration that initMain passes to the offscreen platform.
    // Under another platform the search finds nothing and the test stops here, before the iterator
    // is used.
    QVERIFY2(named != screens.cend(), "the offscreen platform did not take the test's screens");
    const QRect available = (*named)->availableGeometry();
    auto window = buildWindow();
    // Placed before it is shown, 20 pixels inside the chosen screen's corner, because the help is
    // expected to open on the same screen as the main window.
    window->move(available.topLeft() + QPoint(20, 20));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->screen(), *named);

    HelpWindow *help = openHelp(*window);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QCOMPARE(help->screen(), *named);
    // The frame geometry takes in the title bar and borders, so the whole window has to fit the
    // available area, not just its contents.
    QVERIFY2(available.contains(help->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(help->frameGeometry().x())
                            .arg(help->frameGeometry().y())
                            .arg(help->frameGeometry().width())
                            .arg(help->frameGeometry().height())));
    // The wiring diagram without scrolling sideways; the text scrolls down.
    auto *browser = child<QTextBrowser>(help, "helpText");
    // A scroll bar whose maximum is 0 has nowhere to go, so the content is no wider than the view.
    // The positive vertical maximum shows that the text really is laid out and longer than the
    // view.
    QCOMPARE(browser->horizontalScrollBar()->maximum(), 0);
    QVERIFY(browser->verticalScrollBar()->maximum() > 0);
}

// Qt Test calls initMain before this macro's main creates the application, so the platform setting
// is in place when Qt reads it.
QTEST_MAIN(HelpWindowTest)
#include "tst_helpwindow.moc"
