// The Language submenu: switching both ways at once, the choice stored and
// used at the next start, the effect list and the notes set anew, the fixed
// widths still fitting, and no Russian left anywhere in English.
#include "windowtestsupport.h"
#include "visibletexts.h"

#include "engine/lptport.h"
#include "engine/sharedstate.h"
#include "ui/buildstamp.h"
#include "settings/effectsfile.h"
#include "ui/driverinstall.h"
#include "ui/effecteditor.h"
#include "ui/effectgrid.h"
#include "ui/formfont.h"
#include "ui/language.h"
#include "ui/mainwindow.h"

#include <QtWidgets>
#include <QTest>

namespace {

const QString russianEntry = QStringLiteral("&Русский");

// Chooses a language in the submenu as the operator would, and lets the
// LanguageChange events that Qt posts reach every window.
void choose(MainWindow &window, const char *entry)
{
    child<QAction>(&window, entry)->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

void chooseEnglish(MainWindow &window) { choose(window, "actionLanguageEnglish"); }
void chooseRussian(MainWindow &window) { choose(window, "actionLanguageRussian"); }

QString textOf(QObject *window, const QString &name, const QString &property)
{
    QObject *object = window->findChild<QObject *>(name);
    if (!object)
        qFatal("the window has no object named %s", qPrintable(name));
    if (property == QLatin1String("item5"))
        return qobject_cast<QComboBox *>(object)->itemText(5);
    return object->property(property.toLatin1().constData()).toString();
}

// The language entry keeps its own name in every language; nothing else may
// be Cyrillic in English.
QStringList cyrillicOtherThanTheRussianEntry(const QMap<QString, QString> &texts)
{
    QStringList found;
    for (const QString &entry : cyrillicEntries(texts)) {
        if (!entry.contains(QLatin1String("actionLanguageRussian:")))
            found.append(entry);
    }
    return found;
}

// Every text with a size of its own (no layout) must show whole.
QStringList cutTexts(QWidget *area)
{
    QStringList cut;
    for (QWidget *widget : area->findChildren<QWidget *>()) {
        if (!widget->parentWidget() || widget->parentWidget()->layout())
            continue;
        QString text;
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            text = button->text();
        else if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        if (!text.isEmpty() && widthForText(widget) > widget->width())
            cut.append(QStringLiteral("%1 \"%2\": needs %3, has %4")
                           .arg(widget->objectName(), text)
                           .arg(widthForText(widget))
                           .arg(widget->width()));
    }
    return cut;
}

// The Alt+letter keys of the menu bar and of the window's buttons (the
// form's and the status bar's), each with the texts that claim it; a letter
// claimed twice reaches only one of them.
QStringList mnemonicClashes(MainWindow &window)
{
    QMap<QChar, QStringList> claims;
    const auto claim = [&claims](const QString &text) {
        const qsizetype mark = text.indexOf(QLatin1Char('&'));
        if (mark >= 0 && mark + 1 < text.size())
            claims[text.at(mark + 1).toLower()].append(text);
    };
    for (QAction *menu : child<QMenuBar>(&window, "menuBar")->actions())
        claim(menu->text());
    for (const char *area : {"centralWidget", "statusBar"}) {
        for (QAbstractButton *button : child<QWidget>(&window, area)->findChildren<QAbstractButton *>())
            claim(button->text());
    }
    QStringList clashes;
    for (auto it = claims.cbegin(); it != claims.cend(); ++it) {
        if (it.value().size() > 1)
            clashes.append(it.value().join(QLatin1String(" / ")));
    }
    return clashes;
}

// Each entry's Alt+letter key: the letter after a lone '&', or none.
QChar acceleratorOf(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) != QLatin1Char('&'))
            return text.at(i + 1).toLower();
        ++i;  // "&&" is a plain '&'
    }
    return {};
}

// What is wrong with a menu's entries: one without an Alt+letter key, a key
// claimed twice, a "…" on an entry that acts at once or none on one that
// opens a window asking for more.
QStringList menuEntryProblems(const QMenu *menu, const QStringList &opensAWindow)
{
    QStringList problems;
    QMap<QChar, QString> claimed;
    for (const QAction *entry : menu->actions()) {
        if (entry->isSeparator())
            continue;
        const QString text = entry->text();
        const QChar key = acceleratorOf(text);
        if (key.isNull())
            problems << QStringLiteral("no key: ") + text;
        else if (claimed.contains(key))
            problems << QStringLiteral("%1 and %2 share %3").arg(claimed.value(key), text, key);
        else
            claimed.insert(key, text);
        const bool dots = text.endsWith(QStringLiteral("…"));
        if (dots != opensAWindow.contains(entry->objectName()))
            problems << (dots ? QStringLiteral("acts at once, yet has …: ") : QStringLiteral("opens a window, no …: "))
                            + text;
    }
    return problems;
}

// The texts fit, and in no larger font: the font is made only as small as
// the longest text needs.
QString fitProblem(QWidget *area)
{
    const QStringList cut = cutTexts(area);
    if (!cut.isEmpty())
        return cut.join(QLatin1String("; "));
    const QFont fitted = area->font();
    if (fitted.pointSizeF() >= area->parentWidget()->font().pointSizeF())
        return {};
    QFont larger = fitted;
    larger.setPointSizeF(fitted.pointSizeF() + 0.5);
    area->setFont(larger);
    const bool largerFits = cutTexts(area).isEmpty();
    area->setFont(fitted);
    return largerFits ? QStringLiteral("the texts fit in %1 pt too").arg(larger.pointSizeF()) : QString();
}

} // namespace

class WindowLanguageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void switchesAtOnceBothWays_data();
    void switchesAtOnceBothWays();
    void choiceIsStoredAndTakenAtTheNextStart();
    void storedValueDecides_data();
    void storedValueDecides();
    void unwritableStoreStillSwitches();
    void effectListIsRenamedNotChosen();
    void notesFollowTheLanguage();
    void fixedWidthTextsFitInBothLanguages();
    void altKeysAreUniqueInBothLanguages();
    void menuEntriesHaveKeysAndDialogsDots_data();
    void menuEntriesHaveKeysAndDialogsDots();
    void englishHasNoRussianAndRussianComesBackUnchanged();
    void messageTextsInEnglish();
    void qtsOwnTextsFollowTheLanguage_data();
    void qtsOwnTextsFollowTheLanguage();
    void unlabelledControlsSayWhatTheyAre_data();
    void unlabelledControlsSayWhatTheyAre();

private:
    SettingsSandbox sandbox;
};

void WindowLanguageTest::initTestCase()
{
    QVERIFY2(sandbox.isValid(), "no temporary directory for the settings store");
}

void WindowLanguageTest::init()
{
    sharedState.reset();
    sandbox.clear();
    QFile::remove(sandbox.settingsFile());
    QDir(sandbox.settingsFile()).removeRecursively();
    QFile::remove(effectsFilePath());
    QFile::remove(effectsRecoveryFilePath());
}

void WindowLanguageTest::switchesAtOnceBothWays_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");
    QTest::newRow("menu entry") << "action_13" << "text" << "&Язык" << "&Language";
    QTest::newRow("menu title") << "menu_3" << "title" << "&Настройки" << "&Settings";
    QTest::newRow("group title") << "groupBox_2" << "title" << "Задержка (x10 мc)" << "Delay (x10 ms)";
    QTest::newRow("check box") << "checkBox_13" << "text" << "&Внешняя синхронизация" << "E&xternal sync";
    QTest::newRow("effect name") << "comboBox" << "item5" << "Заполнение" << "Filling";
    QTest::newRow("start caption, set in code") << "pushButton" << "text" << "Стоп" << "Stop";
    QTest::newRow("mini display title") << "mainToolBar" << "windowTitle" << "Минидисплей" << "Mini display";
    // Empty: the text is the same numbers in both languages, as the window set it.
    QTest::newRow("delay range, set in code") << "label_2" << "text" << "" << "";
}

void WindowLanguageTest::switchesAtOnceBothWays()
{
    QFETCH(QString, object);
    QFETCH(QString, property);
    QFETCH(QString, russian);
    QFETCH(QString, english);
    auto window = buildWindow();
    if (russian.isEmpty())
        russian = english = textOf(window.get(), object, property);
    QVERIFY(!russian.isEmpty());
    QCOMPARE(textOf(window.get(), object, property), russian);
    chooseEnglish(*window);
    QCOMPARE(textOf(window.get(), object, property), english);
    QVERIFY(child<QAction>(window.get(), "actionLanguageEnglish")->isChecked());
    QVERIFY(!child<QAction>(window.get(), "actionLanguageRussian")->isChecked());
    chooseRussian(*window);
    QCOMPARE(textOf(window.get(), object, property), russian);
    QVERIFY(child<QAction>(window.get(), "actionLanguageRussian")->isChecked());
}

void WindowLanguageTest::choiceIsStoredAndTakenAtTheNextStart()
{
    {
        auto window = buildWindow();
        QVERIFY(!sandbox.storedValues().contains("Language"));  // a start alone stores nothing
        chooseEnglish(*window);
        QCOMPARE(sandbox.rawValue("Language"), QStringLiteral("en"));
        QCOMPARE(sandbox.storedValues().size(), 1);  // the eighteen keys are the saves' business
    }
    {
        auto window = buildWindow();
        QCOMPARE(textOf(window.get(), "action_13", "text"), QStringLiteral("&Language"));
        QVERIFY(child<QAction>(window.get(), "actionLanguageEnglish")->isChecked());
        chooseRussian(*window);
        QCOMPARE(sandbox.rawValue("Language"), QStringLiteral("ru"));
    }
    auto window = buildWindow();
    QCOMPARE(textOf(window.get(), "action_13", "text"), QStringLiteral("&Язык"));
}

void WindowLanguageTest::storedValueDecides_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("languageEntry");
    QTest::newRow("en") << QVariant("en") << "&Language";
    QTest::newRow("ru") << QVariant("ru") << "&Язык";
    QTest::newRow("unknown") << QVariant("de") << "&Язык";
    QTest::newRow("empty") << QVariant("") << "&Язык";
    QTest::newRow("upper case is not en") << QVariant("EN") << "&Язык";
    QTest::newRow("a number") << QVariant(1) << "&Язык";
}

void WindowLanguageTest::storedValueDecides()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, languageEntry);
    sandbox.store({{"Language", stored}});
    auto window = buildWindow();
    QCOMPARE(textOf(window.get(), "action_13", "text"), languageEntry);
}

// A switch that cannot be stored still switches, and says that the store failed.
void WindowLanguageTest::unwritableStoreStillSwitches()
{
    auto window = buildWindow();
    QVERIFY(QDir().mkpath(sandbox.settingsFile()));  // a directory where the file should be
    chooseEnglish(*window);
    QCOMPARE(textOf(window.get(), "action_13", "text"), QStringLiteral("&Language"));
    QCOMPARE(child<QStatusBar>(window.get(), "statusBar")->currentMessage(),
             QStringLiteral("Could not save the settings"));
    // With the store mended, the next choice is stored; the passing message
    // of the failed one is set anew in the new language until it is cleared.
    QVERIFY(QDir(sandbox.settingsFile()).removeRecursively());
    chooseRussian(*window);
    QCOMPARE(sandbox.rawValue("Language"), QStringLiteral("ru"));
    QCOMPARE(child<QStatusBar>(window.get(), "statusBar")->currentMessage(),
             QStringLiteral("Не удалось сохранить настройки"));
}

// The switch renames the effects and keeps the entry; it does not store the
// entry back, which would undo an effect the engine chose a moment ago.
void WindowLanguageTest::effectListIsRenamedNotChosen()
{
    sharedState.effectIndex.store(5);
    auto window = buildWindow();
    auto *effects = child<QComboBox>(window.get(), "comboBox");
    QCOMPARE(effects->currentIndex(), 5);
    sharedState.effectIndex.store(9);  // the engine moved on; no refresh yet

    chooseEnglish(*window);
    QCOMPARE(effects->currentIndex(), 5);
    QCOMPARE(effects->currentText(), QStringLiteral("Filling"));
    QCOMPARE(sharedState.effectIndex.load(), 9);

    runRefresh(*window);
    QCOMPARE(effects->currentText(), QStringLiteral("Two running lights"));
}

void WindowLanguageTest::notesFollowTheLanguage()
{
    sharedState.running.store(0);
    auto window = buildWindow();
    window->showPortStatus(PortLibraryStatus::WriteFunctionMissing, QString());
    auto *note = child<QLabel>(window.get(), "portStatusLabel");
    chooseEnglish(*window);
    QCOMPARE(note->text(), QStringLiteral("Port unavailable: the DLPortIO library has no function DlPortWritePortUchar"));
    QCOMPARE(toolTipShows(note->toolTip()), note->text());
    QCOMPARE(textOf(window.get(), "pushButton", "text"), QStringLiteral("Start"));
    chooseRussian(*window);
    QCOMPARE(note->text(), QStringLiteral("Порт недоступен: в библиотеке DLPortIO нет функции DlPortWritePortUchar"));
    QCOMPARE(textOf(window.get(), "pushButton", "text"), QStringLiteral("Пуск"));
}

// The font is fitted anew for the other texts, and a switch back gives the
// Russian window the font it started with (not the smaller of the two).
void WindowLanguageTest::fixedWidthTextsFitInBothLanguages()
{
    auto window = buildWindow();
    auto *area = child<QWidget>(window.get(), "centralWidget");
    const QFont russianFont = area->font();
    QCOMPARE(fitProblem(area), QString());

    chooseEnglish(*window);
    QCOMPARE(fitProblem(area), QString());
    QVERIFY2(area->font().pointSizeF() >= 6.0, qPrintable(QString::number(area->font().pointSizeF())));

    chooseRussian(*window);
    QCOMPARE(fitProblem(area), QString());
    QCOMPARE(area->font().pointSizeF(), russianFont.pointSizeF());
}

void WindowLanguageTest::altKeysAreUniqueInBothLanguages()
{
    // Work that a signal kept at the last run's end: the status bar offers it with two buttons.
    QCOMPARE(writeEffectsFile(effectsRecoveryFilePath(), {{QStringLiteral("Pendulum"), {1, 2}}}, false).error, QString());
    auto window = buildWindow();
    QCOMPARE(child<QWidget>(window.get(), "statusBar")->findChildren<QPushButton *>().size(), 2);
    QCOMPARE(mnemonicClashes(*window), QStringList());
    chooseEnglish(*window);
    QCOMPARE(mnemonicClashes(*window), QStringList());
}

void WindowLanguageTest::menuEntriesHaveKeysAndDialogsDots_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("opensAWindow");  // entries that open a window asking for more
    for (const QString &language : {QStringLiteral("Russian"), QStringLiteral("English")}) {
        const auto name = [&language](const char *menu) { return (language + QLatin1Char(' ') + QLatin1String(menu)).toUtf8(); };
        // The form's Russian entries are the program's own texts, as they
        // have always been, without the "…" that English gives them.
        const bool english = language == QLatin1String("English");
        QTest::newRow(name("File").constData())
            << language << "menu" << (english ? QStringList{"action_3", "action_14"} : QStringList());
        QTest::newRow(name("Settings").constData())
            << language << "menu_3" << (english ? QStringList{"soundSyncAction", "action_5"} : QStringList{"soundSyncAction"});
        QTest::newRow(name("Language").constData()) << language << "menuLanguage" << QStringList();
        QTest::newRow(name("Help").constData()) << language << "menu_2" << QStringList();
    }
}

void WindowLanguageTest::menuEntriesHaveKeysAndDialogsDots()
{
    QFETCH(QString, language);
    QFETCH(QString, menu);
    QFETCH(QStringList, opensAWindow);
    // Sound sync adds its entry to Settings.
    auto window = buildWindow();
    if (language == QLatin1String("English"))
        chooseEnglish(*window);
    auto *shown = child<QMenu>(window.get(), qPrintable(menu));
    QVERIFY(shown->actions().size() >= 2);
    QCOMPARE(menuEntryProblems(shown, opensAWindow), QStringList());
}

void WindowLanguageTest::englishHasNoRussianAndRussianComesBackUnchanged()
{
    // An effect of the operator's own, named in no language, playing; and
    // work kept from the last run, offered in the status bar.
    QCOMPARE(writeEffectsFile(effectsFilePath(), {{QStringLiteral("Pendulum"), {1, 2, 4, 2}}}, false).error, QString());
    QCOMPARE(writeEffectsFile(effectsRecoveryFilePath(), {{QStringLiteral("Pendulum"), {1, 2}}}, false).error, QString());
    sharedState.effectIndex.store(19);
    auto window = buildWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->showPortStatus(PortLibraryStatus::LibraryMissing, QStringLiteral("beside the program: no such file"));
    child<QAction>(window.get(), "action_11")->trigger();  // the help window, too
    // The effect editor, with an edit to undo and a message.
    child<QAction>(window.get(), "action_14")->trigger();
    auto *editor = window->findChild<EffectEditor *>();
    QVERIFY(editor);
    QTest::keyClick(child<EffectGrid>(editor, "effectGrid"), Qt::Key_8);
    QVERIFY(editor->hasUnsavedChanges());
    editor->chooseEffect(3);  // a built-in effect: its name, and a message about it
    QVERIFY(!editor->message().isEmpty());
    runRefresh(*window);
    const QMap<QString, QString> russian = visibleTexts(window.get());
    QVERIFY2(russian.size() > 100, qPrintable(QString::number(russian.size())));  // the capture sees the window
    QVERIFY(!cyrillicEntries(russian).isEmpty());

    chooseEnglish(*window);
    runRefresh(*window);
    const QMap<QString, QString> english = visibleTexts(window.get());
    QCOMPARE(english.keys(), russian.keys());
    QCOMPARE(cyrillicOtherThanTheRussianEntry(english), QStringList());
    QCOMPARE(english.value("MainWindow/menuLanguage/action:actionLanguageRussian:text"), russianEntry);

    chooseRussian(*window);
    runRefresh(*window);
    const QMap<QString, QString> again = visibleTexts(window.get());
    for (auto it = russian.cbegin(); it != russian.cend(); ++it)
        QCOMPARE(again.value(it.key()), it.value());
    QCOMPARE(again.keys(), russian.keys());
}

// The boxes made on demand take their texts from the translation when they open.
void WindowLanguageTest::messageTextsInEnglish()
{
    auto window = buildWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    chooseEnglish(*window);
    QCOMPARE(cyrillicEntries({{"driver box", driverMessageText({QStringLiteral("/opt/driver/install-ppdev.sh"),
                                                                 QStringLiteral("/opt/driver/notes.txt"),
                                                                 QStringLiteral("/opt/driver/notes_eng.txt")},
                                                                QStringLiteral("anna"), Language::English)},
                              {"about", aboutText(QStringLiteral("2026.1.1.0.0"))}}),
             QStringList());

    QString aboutTitle;
    QString aboutBody;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        aboutTitle = box->windowTitle();
        aboutBody = box->text();
        box->accept();
    });
    child<QAction>(window.get(), "action")->trigger();
    QCOMPARE(aboutTitle, QStringLiteral("About"));
    QVERIFY2(aboutBody.contains(QLatin1String("The program controls")), qPrintable(aboutBody));
}

// What Qt itself writes (the buttons of a message box, the labels and buttons
// of its file dialog) speaks the window's language too, switched with it.
void WindowLanguageTest::qtsOwnTextsFollowTheLanguage_data()
{
    QTest::addColumn<QStringList>("chosen");  // the Language menu's entries, in turn
    QTest::addColumn<QStringList>("texts");   // Cancel, Look in, File name, Save
    const QStringList russian{"Отмена", "Перейти к:", "&Имя файла:", "&Сохранить"};
    QTest::newRow("Russian at the start") << QStringList() << russian;
    QTest::newRow("English") << QStringList{"actionLanguageEnglish"}
                             << QStringList{"Cancel", "Look in:", "File &name:", "&Save"};
    QTest::newRow("Russian again") << QStringList{"actionLanguageEnglish", "actionLanguageRussian"} << russian;
}

void WindowLanguageTest::qtsOwnTextsFollowTheLanguage()
{
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, texts);
    auto window = buildWindow();
    for (const QString &entry : chosen)
        choose(*window, qPrintable(entry));

    QMessageBox box(QMessageBox::Question, QStringLiteral("?"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Cancel, window.get());
    QFileDialog files(window.get());
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    QCOMPARE((QStringList{box.button(QMessageBox::Cancel)->text(), child<QLabel>(&files, "lookInLabel")->text(),
                          child<QLabel>(&files, "fileNameLabel")->text(),
                          child<QDialogButtonBox>(&files, "buttonBox")->button(QDialogButtonBox::Save)->text()}),
             texts);
}

// The controls without a text of their own (the eight output boxes, the
// random-delay sliders, the sync square, the "0" button, the counter) say in
// a tooltip what they are, in both languages.
void WindowLanguageTest::unlabelledControlsSayWhatTheyAre_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");
    const QStringList outputBoxes{"checkBox", "checkBox_2", "checkBox_3", "checkBox_4",
                                  "checkBox_5", "checkBox_6", "checkBox_7", "checkBox_8"};
    for (int lamp = 1; lamp <= 8; ++lamp) {
        QTest::addRow("lamp %d", lamp)
            << outputBoxes[lamp - 1]
            << QStringLiteral("Лампа %1 (вывод %2 порта): отмечена — может гореть, снята — не горит").arg(lamp).arg(lamp + 1)
            << QStringLiteral("Lamp %1 (pin %2 of the port): ticked, it may light; unticked, it stays dark")
                   .arg(lamp)
                   .arg(lamp + 1);
    }
    QTest::newRow("random delay, lower bound") << "horizontalSlider_2"
                                               << "Случайная задержка: нижняя граница, в единицах 10 мс"
                                               << "Random delay: the lower bound, in units of 10 ms";
    QTest::newRow("random delay, upper bound") << "horizontalSlider_3"
                                               << "Случайная задержка: верхняя граница, в единицах 10 мс"
                                               << "Random delay: the upper bound, in units of 10 ms";
    QTest::newRow("sync square") << "progressBar" << "Загорается при каждом импульсе синхронизации"
                                 << "Lights up at each sync pulse";
    QTest::newRow("\"0\" button") << "pushButton_2" << "Сменить эффект на следующем шаге: счётчик шагов в 0"
                                  << "Change the effect at the next step: the step count to 0";
    QTest::newRow("counter") << "lcdNumber" << "Шагов до следующей случайной смены эффекта"
                             << "Steps left until the next random change of effect";
}

void WindowLanguageTest::unlabelledControlsSayWhatTheyAre()
{
    QFETCH(QString, object);
    QFETCH(QString, russian);
    QFETCH(QString, english);
    auto window = buildWindow();
    QCOMPARE(textOf(window.get(), object, QStringLiteral("toolTip")), russian);
    chooseEnglish(*window);
    QCOMPARE(textOf(window.get(), object, QStringLiteral("toolTip")), english);
    chooseRussian(*window);
    QCOMPARE(textOf(window.get(), object, QStringLiteral("toolTip")), russian);
}

QTEST_MAIN(WindowLanguageTest)
#include "tst_window_language.moc"
