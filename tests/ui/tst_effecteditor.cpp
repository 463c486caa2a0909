// The operator's own effects in the window: the effects file read at start-up
// into the effect list, the engine's table and the effect count; the stored
// "Effect" naming one of them; a damaged file reported and kept; and the
// editor: grid edits by mouse and keys, undo, save, play, preview, export and
// import.
#include "windowtestsupport.h"

#include "engine/publishedtable.h"
#include "engine/sharedstate.h"
#include "settings/effectsfile.h"
#include "ui/effecteditor.h"
#include "ui/effectgrid.h"
#include "ui/effectpreview.h"
#include "ui/lamprow.h"
#include "ui/mainwindow.h"

#include <QTextDocumentFragment>
#include <QtWidgets>
#include <QTest>

using Steps = std::vector<std::uint8_t>;

namespace {

const Steps pendulum{1, 2, 4, 8, 16, 32, 64, 128, 64, 32, 16, 8, 4, 2};
const Steps flash{255, 0};
const QString pendulumName = QStringLiteral("Маятник");
const QString flashName = QStringLiteral("Вспышка");

QList<int> asList(const Steps &steps)
{
    return QList<int>(steps.begin(), steps.end());
}

// What the engine would play: the published table's steps of one slot.
QList<int> publishedSteps(int slot)
{
    const EffectTable *table = publishedEffects.hold();
    QList<int> steps;
    for (int position = 1; position <= table->stepCount(slot); ++position)
        steps << table->element(slot, position);
    publishedEffects.letGo();
    return steps;
}

// A file as a person or another program may have left it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Typed as a person would, so the field reports each edit (QTest types ASCII only).
void typeText(QWidget *field, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// What a tooltip shows, as plain text.
QString shownText(const QString &toolTip)
{
    return QTextDocumentFragment::fromHtml(toolTip).toPlainText().replace(QChar(0xA0), QLatin1Char(' '));
}

QStringList comboNames(MainWindow &window)
{
    auto *list = child<QComboBox>(&window, "comboBox");
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->itemText(i);
    return names;
}

}

class EffectEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void withoutFileNothingChanges();
    void fileFillsListTableAndCount();
    void storedEffectMayBeOwn_data();
    void storedEffectMayBeOwn();
    void damagedFileReportedAndKept();

    void gridEdits_data();
    void gridEdits();
    void builtInEffectsAreReadOnly();
    void saveWritesPlaysAndLists();
    void saveRefusesBadNames_data();
    void saveRefusesBadNames();
    void playingEffectFollowsItsSlot_data();
    void playingEffectFollowsItsSlot();
    void playSavesAndSelects();
    void previewFollowsDelayAndDirection();
    void exportImportRoundTrip();
    void languageChangeKeepsOwnEffects();
    void closingProgramAsksNothing();

private:
    QString effectsFile() const;
    void writeEffects(const UserEffectList &effects);
    EffectEditor *openEditor(MainWindow &window);
    // A window whose effects file holds the pendulum (and `more`), playing
    // it, with the editor open on it.
    EffectEditor *openOnPendulum(std::unique_ptr<MainWindow> &window, const UserEffectList &more = {});

    SettingsSandbox sandbox;
};

QString EffectEditorTest::effectsFile() const
{
    return QFileInfo(sandbox.settingsFile()).dir().filePath(QStringLiteral("Lumora-effects.json"));
}

void EffectEditorTest::writeEffects(const UserEffectList &effects)
{
    QDir().mkpath(QFileInfo(effectsFile()).absolutePath());
    QCOMPARE(writeEffectsFile(effectsFile(), effects, false).error, QString());
}

EffectEditor *EffectEditorTest::openEditor(MainWindow &window)
{
    child<QAction>(&window, "action_14")->trigger();
    auto *editor = window.findChild<EffectEditor *>();
    if (!editor)
        qFatal("the effect editor entry opened no editor");
    return editor;
}

EffectEditor *EffectEditorTest::openOnPendulum(std::unique_ptr<MainWindow> &window, const UserEffectList &more)
{
    writeEffects(UserEffectList{{pendulumName, pendulum}} + more);
    sharedState.effectIndex.store(19);
    window = buildWindow();
    EffectEditor *editor = openEditor(*window);
    if (editor->currentEffect() != 19)
        qFatal("the editor opened on effect %d, not on the one playing", editor->currentEffect());
    return editor;
}

void EffectEditorTest::initTestCase()
{
    QVERIFY2(sandbox.isValid(), "no temporary directory for the settings store");
}

void EffectEditorTest::init()
{
    sharedState.reset();
    sandbox.clear();
    QFile::remove(effectsFile());
    for (const QString &copy : QFileInfo(effectsFile()).dir().entryList({QStringLiteral("*.damaged-*")}))
        QFile::remove(QFileInfo(effectsFile()).dir().filePath(copy));
    // What an earlier window published stays published: start each test from
    // the built-in effects alone.
    publishedEffects.publish(std::make_unique<EffectTable>(builtInEffectTable));
}

void EffectEditorTest::withoutFileNothingChanges()
{
    {
        auto window = buildWindow();
        QCOMPARE(comboNames(*window).size(), 19);
        QCOMPARE(sharedState.effectCount.load(), 19);
        QCOMPARE(publishedSteps(19), QList<int>());
        EffectEditor *editor = openEditor(*window);
        editor->close();
        child<QAction>(window.get(), "action_6")->trigger();  // the settings are saved, the effects are not
    }
    QVERIFY(QFileInfo::exists(sandbox.settingsFile()));
    QVERIFY(!QFileInfo::exists(effectsFile()));
}

void EffectEditorTest::fileFillsListTableAndCount()
{
    writeEffects({{pendulumName, pendulum}, {flashName, flash}});
    auto window = buildWindow();
    const QStringList names = comboNames(*window);
    QCOMPARE(names.size(), 21);
    QCOMPARE(names.mid(17), (QStringList{"Все светят", "2 светят 2 мигают 4 светят", pendulumName, flashName}));
    QCOMPARE(sharedState.effectCount.load(), 21);
    QCOMPARE(publishedSteps(19), asList(pendulum));
    QCOMPARE(publishedSteps(20), asList(flash));
    QCOMPARE(publishedSteps(21), QList<int>());
    QCOMPARE(publishedSteps(0), (QList<int>{1, 2, 4, 8, 16, 32, 64, 128}));
    QVERIFY(!window->findChild<QLabel *>(QStringLiteral("effectsFileNote")));
}

void EffectEditorTest::storedEffectMayBeOwn_data()
{
    QTest::addColumn<int>("ownEffects");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("effect");

    QTest::newRow("the second own effect") << 2 << 20 << 20;
    QTest::newRow("gone since: brought into range") << 1 << 20 << 0;
    QTest::newRow("no file: brought into range") << 0 << 19 << 0;
    QTest::newRow("built-in") << 2 << 18 << 18;
}

void EffectEditorTest::storedEffectMayBeOwn()
{
    QFETCH(int, ownEffects);
    QFETCH(int, stored);
    QFETCH(int, effect);

    if (ownEffects > 0)
        writeEffects(UserEffectList{{pendulumName, pendulum}, {flashName, flash}}.mid(0, ownEffects));
    sandbox.store({{"Effect", stored}});
    auto window = buildWindow();
    QCOMPARE(sharedState.effectIndex.load(), effect);
    QCOMPARE(child<QComboBox>(window.get(), "comboBox")->currentIndex(), effect);
    runRefresh(*window);
    QCOMPARE(sharedState.effectIndex.load(), effect);
}

void EffectEditorTest::damagedFileReportedAndKept()
{
    const QByteArray damaged = u8R"({"version": 1, "effects": [{"name": "Маятник", "steps": [1, 2, 4]},
                                    {"name": "<b>Сломанный</b>", "steps": [1, 300]}, {"name": "Вспыш)";
    writeBytes(effectsFile(), damaged);

    auto window = buildWindow();
    QCOMPARE(comboNames(*window).mid(19), QStringList{pendulumName});
    auto *note = child<QLabel>(window.get(), "effectsFileNote");
    QVERIFY2(note->text().contains(u8"загружено эффектов 1, пропущено 2"), qPrintable(note->text()));
    // The name from the file shows as it is written, never as markup.
    const QString toolTip = shownText(note->toolTip());
    QVERIFY2(toolTip.contains(u8"эффект 2 «<b>Сломанный</b>»: шаг 2"), qPrintable(toolTip));
    QVERIFY2(toolTip.contains(u8"обрывается посреди эффекта 3"), qPrintable(toolTip));
    QCOMPARE(note->textFormat(), Qt::PlainText);
    // Nothing is written at start-up.
    QCOMPARE(fileBytes(effectsFile()), damaged);

    EffectEditor *editor = openEditor(*window);
    QVERIFY(editor->save());
    const QStringList copies = QFileInfo(effectsFile()).dir().entryList({QStringLiteral("Lumora-effects.damaged-*.json")});
    QCOMPARE(copies.size(), 1);
    QCOMPARE(fileBytes(QFileInfo(effectsFile()).dir().filePath(copies.first())), damaged);
    QCOMPARE(parseEffects(fileBytes(effectsFile())).effects, (UserEffectList{{pendulumName, {1, 2, 4}}}));
    QVERIFY2(note->text().contains(copies.first()), qPrintable(note->text()));

    // Only the damaged file is kept: the next save has nothing to keep.
    QVERIFY(editor->save());
    QCOMPARE(QFileInfo(effectsFile()).dir().entryList({QStringLiteral("Lumora-effects.damaged-*.json")}).size(), 1);
}

void EffectEditorTest::gridEdits_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QList<int>>("steps");  // of the pendulum afterwards

    QList<int> p = asList(pendulum);
    auto changed = [&p](std::function<void(QList<int> &)> change) {
        QList<int> copy = p;
        change(copy);
        return copy;
    };

    QTest::newRow("click lights lamp 3 of step 1") << QStringList{"click 2 0"} << changed([](auto &s) { s[0] = 5; });
    QTest::newRow("click darkens a lit lamp") << QStringList{"click 0 0"} << changed([](auto &s) { s[0] = 0; });
    QTest::newRow("drag lights lamp 8 of steps 1..3")
        << QStringList{"drag 7 0 7 1 7 2"} << changed([](auto &s) { s[0] |= 128; s[1] |= 128; s[2] |= 128; });
    QTest::newRow("drag from a lit lamp darkens what it passes")
        << QStringList{"drag 0 0 1 1 2 1"} << changed([](auto &s) { s[0] = 0; s[1] = 0; });
    QTest::newRow("space toggles the current lamp") << QStringList{"key Right", "key Space"}
                                                    << changed([](auto &s) { s[0] = 3; });
    QTest::newRow("digit 8 toggles lamp 8 of the current step") << QStringList{"key Down", "key 8"}
                                                                << changed([](auto &s) { s[1] = 130; });
    QTest::newRow("Insert adds a dark step after the current one")
        << QStringList{"key Down", "key Insert", "key 1"} << changed([](auto &s) { s.insert(2, 1); });
    QTest::newRow("Ctrl+D duplicates") << QStringList{"key Ctrl+D"} << changed([](auto &s) { s.insert(1, 1); });
    QTest::newRow("Delete removes") << QStringList{"key End", "key Delete", "key Delete"}
                                    << changed([](auto &s) { s.removeLast(); s.removeLast(); });
    QTest::newRow("Alt+Down moves the step down, twice") << QStringList{"key Alt+Down", "key Alt+Down"}
                                                         << changed([](auto &s) { s.move(0, 2); });
    QTest::newRow("step buttons") << QStringList{"button addStepButton", "button duplicateStepButton",
                                                 "button stepUpButton", "button removeStepButton"}
                                  << changed([](auto &s) { s.insert(1, 0); });
    QTest::newRow("moves past the last step do nothing")
        << QStringList{"key End", "key Down", "key Alt+Down"} << p;
}

void EffectEditorTest::gridEdits()
{
    QFETCH(QStringList, actions);
    QFETCH(QList<int>, steps);

    std::unique_ptr<MainWindow> window;
    EffectEditor *editor = openOnPendulum(window, {{flashName, flash}});
    auto *grid = child<EffectGrid>(editor, "effectGrid");
    const QList<int> before = asList(grid->steps());
    auto centre = [grid](const QString &lamp, const QString &step) {
        return grid->cellRect({lamp.toInt(), step.toInt()}).center();
    };

    for (const QString &action : actions) {
        const QStringList words = action.split(QLatin1Char(' '));
        if (words[0] == "click") {
            QTest::mouseClick(grid, Qt::LeftButton, {}, centre(words[1], words[2]));
        } else if (words[0] == "drag") {
            QTest::mousePress(grid, Qt::LeftButton, {}, centre(words[1], words[2]));
            for (int i = 3; i + 1 < words.size(); i += 2)
                QTest::mouseMove(grid, centre(words[i], words[i + 1]));
            QTest::mouseRelease(grid, Qt::LeftButton, {}, centre(words.at(words.size() - 2), words.last()));
        } else if (words[0] == "key") {
            QTest::keySequence(grid, QKeySequence(words[1]));
        } else {
            QTest::mouseClick(child<QPushButton>(editor, qPrintable(words[1])), Qt::LeftButton);
        }
    }
    QCOMPARE(asList(grid->steps()), steps);
    // Each mouse action and each edit key is one step back.
    QUndoStack *undo = editor->undoStack();
    undo->setIndex(0);
    QCOMPARE(asList(grid->steps()), before);
    undo->setIndex(undo->count());
    QCOMPARE(asList(grid->steps()), steps);
    // Nothing reaches the engine or the file before a save.
    QCOMPARE(publishedSteps(19), asList(pendulum));
    QCOMPARE(parseEffects(fileBytes(effectsFile())).effects.first().steps, pendulum);
}

void EffectEditorTest::builtInEffectsAreReadOnly()
{
    auto window = buildWindow();
    EffectEditor *editor = openEditor(*window);
    editor->chooseEffect(0);
    auto *grid = child<EffectGrid>(editor, "effectGrid");
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect({2, 0}).center());
    QTest::keyClick(grid, Qt::Key_Space);
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(editor->undoStack()->count(), 0);
    QCOMPARE(asList(grid->steps()), (QList<int>{1, 2, 4, 8, 16, 32, 64, 128}));
    QVERIFY(child<QLineEdit>(editor, "nameEdit")->isReadOnly());
    QVERIFY(!child<QPushButton>(editor, "deleteEffectButton")->isEnabled());
    QVERIFY(!child<QPushButton>(editor, "addStepButton")->isEnabled());

    QTest::mouseClick(child<QPushButton>(editor, "copyEffectButton"), Qt::LeftButton);
    QCOMPARE(editor->currentEffect(), 19);
    QCOMPARE(child<QLineEdit>(editor, "nameEdit")->text(), QStringLiteral("Бегущий огонь (копия)"));
    QCOMPARE(asList(grid->steps()), (QList<int>{1, 2, 4, 8, 16, 32, 64, 128}));
    QVERIFY(!child<QLineEdit>(editor, "nameEdit")->isReadOnly());

    // The random effects have no steps to copy.
    editor->chooseEffect(7);
    QVERIFY(!child<QPushButton>(editor, "copyEffectButton")->isEnabled());
    QVERIFY(!child<QPushButton>(editor, "exportButton")->isEnabled());
}

void EffectEditorTest::saveWritesPlaysAndLists()
{
    std::unique_ptr<MainWindow> window;
    EffectEditor *editor = openOnPendulum(window);
    auto *grid = child<EffectGrid>(editor, "effectGrid");
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect({7, 0}).center());
    auto *name = child<QLineEdit>(editor, "nameEdit");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    typeText(name, QStringLiteral(" 2"));
    QCOMPARE(editor->undoStack()->count(), 2);  // the keystrokes of one name edit are one step

    QVERIFY(editor->save());
    Steps saved = pendulum;
    saved[0] = 129;
    const UserEffectList expected{{pendulumName + QStringLiteral(" 2"), saved}};
    QCOMPARE(parseEffects(fileBytes(effectsFile())).effects, expected);
    QCOMPARE(publishedSteps(19), asList(saved));
    QCOMPARE(comboNames(*window).mid(19), QStringList{expected.first().name});
    QVERIFY(editor->undoStack()->isClean());
    QCOMPARE(sharedState.effectIndex.load(), 19);
}

void EffectEditorTest::saveRefusesBadNames_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << QString() << u8"У эффекта должно быть имя.";
    QTest::newRow("spaces") << "   " << u8"У эффекта должно быть имя.";
    QTest::newRow("taken") << flashName << u8"Эффект с таким именем уже есть.";
    QTest::newRow("taken but for spaces") << " " + flashName << u8"Эффект с таким именем уже есть.";
}

void EffectEditorTest::saveRefusesBadNames()
{
    QFETCH(QString, newName);
    QFETCH(QString, message);

    writeEffects({{pendulumName, pendulum}, {flashName, flash}});
    const QByteArray before = fileBytes(effectsFile());
    auto window = buildWindow();
    EffectEditor *editor = openEditor(*window);
    editor->chooseEffect(19);
    auto *name = child<QLineEdit>(editor, "nameEdit");
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    typeText(name, newName);
    QVERIFY2(editor->message().contains(message), qPrintable(editor->message()));
    editor->chooseEffect(0);

    QVERIFY(!editor->save());
    QCOMPARE(editor->currentEffect(), 19);  // the effect with the problem is shown
    QVERIFY2(editor->message().contains(message), qPrintable(editor->message()));
    QCOMPARE(fileBytes(effectsFile()), before);
    QCOMPARE(comboNames(*window).mid(19), (QStringList{pendulumName, flashName}));
}

void EffectEditorTest::playingEffectFollowsItsSlot_data()
{
    QTest::addColumn<int>("playing");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<bool>("undoAfterSave");
    QTest::addColumn<int>("playingAfter");
    QTest::addColumn<int>("count");

    // Effects A, B, C in slots 19, 20, 21.
    QTest::newRow("an effect before it goes: it moves up") << 21 << 19 << false << 20 << 21;
    QTest::newRow("an effect after it goes: it stays") << 19 << 20 << false << 19 << 21;
    QTest::newRow("it goes itself: effect 0") << 20 << 20 << false << 0 << 21;
    QTest::newRow("built-in: untouched") << 5 << 19 << false << 5 << 21;
    QTest::newRow("deletion undone after a save: back in its slot") << 21 << 19 << true << 21 << 22;
}

void EffectEditorTest::playingEffectFollowsItsSlot()
{
    QFETCH(int, playing);
    QFETCH(int, deleted);
    QFETCH(bool, undoAfterSave);
    QFETCH(int, playingAfter);
    QFETCH(int, count);

    writeEffects({{"A", {1}}, {"B", {2}}, {"C", {3}}});
    auto window = buildWindow();
    sharedState.effectIndex.store(playing);
    EffectEditor *editor = openEditor(*window);
    editor->chooseEffect(deleted);
    QTest::mouseClick(child<QPushButton>(editor, "deleteEffectButton"), Qt::LeftButton);
    QVERIFY(editor->save());
    if (undoAfterSave) {
        editor->undoStack()->undo();
        QVERIFY(editor->save());
    }
    QCOMPARE(sharedState.effectIndex.load(), playingAfter);
    QCOMPARE(sharedState.effectCount.load(), count);
    QCOMPARE(comboNames(*window).size(), count);
    QCOMPARE(child<QComboBox>(window.get(), "comboBox")->currentIndex(), playingAfter);
}

void EffectEditorTest::playSavesAndSelects()
{
    writeEffects({{pendulumName, pendulum}});
    auto window = buildWindow();
    EffectEditor *editor = openEditor(*window);
    QTest::mouseClick(child<QPushButton>(editor, "newEffectButton"), Qt::LeftButton);
    QCOMPARE(editor->currentEffect(), 20);
    auto *grid = child<EffectGrid>(editor, "effectGrid");
    QTest::keyClick(grid, Qt::Key_3);
    QTest::mouseClick(child<QPushButton>(editor, "playButton"), Qt::LeftButton);

    QCOMPARE(sharedState.effectIndex.load(), 20);
    QCOMPARE(publishedSteps(20), (QList<int>{4, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(parseEffects(fileBytes(effectsFile())).effects.last().name, QStringLiteral("Новый эффект"));
    runRefresh(*window);
    QCOMPARE(child<QComboBox>(window.get(), "comboBox")->currentText(), QStringLiteral("Новый эффект"));
    QVERIFY(editor->undoStack()->isClean());
}

void EffectEditorTest::previewFollowsDelayAndDirection()
{
    sharedState.delayTicks.store(5);
    std::unique_ptr<MainWindow> window;
    EffectEditor *editor = openOnPendulum(window);
    auto *preview = editor->findChild<EffectPreview *>();
    auto *lamps = child<LampRow>(editor, "previewLamps");
    QVERIFY(preview);

    QList<int> shown;
    for (int i = 0; i < 16; ++i) {
        preview->step();
        shown << lamps->value();
    }
    QCOMPARE(shown, (QList<int>{1, 2, 4, 8, 16, 32, 64, 128, 64, 32, 16, 8, 4, 2, 1, 2}));
    sharedState.direction.store(-1);
    shown.clear();
    for (int i = 0; i < 3; ++i) {
        preview->step();
        shown << lamps->value();
    }
    QCOMPARE(shown, (QList<int>{1, 2, 4}));
    QCOMPARE(preview->intervalMs(), 60);
    sharedState.delayTicks.store(0);
    QCOMPARE(preview->intervalMs(), 10);
    sharedState.delayTicks.store(-4);
    QCOMPARE(preview->intervalMs(), 10);

    // An edit shows at the next step, before any save.
    sharedState.direction.store(1);
    auto *grid = child<EffectGrid>(editor, "effectGrid");
    QTest::keyClick(grid, Qt::Key_End);
    QTest::keyClick(grid, Qt::Key_5);
    preview->step();
    QCOMPARE(lamps->value(), 2 | 16);

    // A random built-in effect: one lamp or none at each step, never the same lamp twice in a row.
    editor->chooseEffect(7);
    int last = -1;
    for (int i = 0; i < 50; ++i) {
        preview->step();
        const int value = lamps->value();
        QVERIFY2((value & (value - 1)) == 0 && value != last, qPrintable(QString::number(value)));
        last = value == 0 ? -1 : value;
    }
}

void EffectEditorTest::exportImportRoundTrip()
{
    writeEffects({{pendulumName, pendulum}, {flashName, flash}});
    auto window = buildWindow();
    EffectEditor *editor = openEditor(*window);
    QTemporaryDir shared;
    const QString exported = shared.filePath(QStringLiteral("pendulum.json"));
    QVERIFY(editor->exportEffect(19, exported));
    QCOMPARE(parseEffects(fileBytes(exported)).effects, (UserEffectList{{pendulumName, pendulum}}));
    const QString builtIn = shared.filePath(QStringLiteral("running.json"));
    QVERIFY(editor->exportEffect(0, builtIn));

    QVERIFY(editor->importEffects(exported));
    QVERIFY(editor->importEffects(builtIn));
    QCOMPARE(editor->undoStack()->count(), 2);  // one step a file
    QVERIFY(editor->save());
    const UserEffectList saved = parseEffects(fileBytes(effectsFile())).effects;
    QCOMPARE(saved.size(), 4);
    QCOMPARE(saved.at(2), (UserEffect{pendulumName + QStringLiteral(" (2)"), pendulum}));
    QCOMPARE(saved.at(3), (UserEffect{QStringLiteral("Бегущий огонь"), {1, 2, 4, 8, 16, 32, 64, 128}}));

    // A damaged file gives what is whole in it, and says what it left out.
    const QString damaged = shared.filePath(QStringLiteral("damaged.json"));
    writeBytes(damaged, R"({"version": 1, "effects": [{"name": "X", "steps": [1, 999]}, {"name": "Y", "steps": [6]}]})");
    QVERIFY(editor->importEffects(damaged));
    QVERIFY2(editor->message().contains(u8"Импортировано эффектов: 1, пропущено: 1"), qPrintable(editor->message()));
    QCOMPARE(editor->currentEffect(), 23);
    QCOMPARE(child<QLineEdit>(editor, "nameEdit")->text(), QStringLiteral("Y"));
}

// The form refills its list with the built-in names in the new language; the
// operator's effects, the chosen one and the note stay.
void EffectEditorTest::languageChangeKeepsOwnEffects()
{
    writeBytes(effectsFile(), u8R"({"version": 1, "effects": [{"name": "Маятник", "steps": [1, 2]},
        {"name": "Вспышка", "steps": [255, 0]}, {"name": "Пусто", "steps": []}]})");
    sandbox.store({{"Effect", 20}});
    auto window = buildWindow();
    auto *effects = child<QComboBox>(window.get(), "comboBox");
    const QString russianFirst = effects->itemText(0);
    auto choose = [&window](const char *entry) {
        child<QAction>(window.get(), entry)->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    };

    choose("actionLanguageEnglish");
    QVERIFY(effects->itemText(0) != russianFirst);
    QCOMPARE(comboNames(*window).mid(19), (QStringList{pendulumName, flashName}));
    QCOMPARE(effects->currentIndex(), 20);
    runRefresh(*window);
    QCOMPARE(sharedState.effectIndex.load(), 20);
    // The note is said anew, in English.
    QVERIFY2(child<QLabel>(window.get(), "effectsFileNote")->text().contains(QLatin1String("2 effects loaded, 1 skipped")),
             qPrintable(child<QLabel>(window.get(), "effectsFileNote")->text()));
    EffectEditor *editor = openEditor(*window);
    QCOMPARE(child<QListWidget>(editor, "effectList")->item(0)->text(), effects->itemText(0));
    editor->close();

    choose("actionLanguageRussian");
    QCOMPARE(effects->itemText(0), russianFirst);
    QCOMPARE(effects->count(), 21);
}

// The program's close reaches the editor after the window has gone (Qt closes
// every window on quit): a question then would hold SIGTERM up for good.
void EffectEditorTest::closingProgramAsksNothing()
{
    std::unique_ptr<MainWindow> window;
    EffectEditor *editor = openOnPendulum(window);
    auto *grid = child<EffectGrid>(editor, "effectGrid");
    QTest::keyClick(grid, Qt::Key_Space);
    QVERIFY(!editor->undoStack()->isClean());

    bool asked = false;
    QTimer answer;  // a question that does come is answered, so the test ends and fails
    connect(&answer, &QTimer::timeout, [&asked] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            asked = true;
            box->close();
        }
    });
    answer.start(200);
    window->hide();
    QVERIFY(editor->close());
    QCOMPARE(asked, false);
    QVERIFY(!editor->isVisible());
    QCOMPARE(parseEffects(fileBytes(effectsFile())).effects.first().steps, pendulum);
}

QTEST_MAIN(EffectEditorTest)
#include "tst_effecteditor.moc"
