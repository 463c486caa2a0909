// What the effect editor does to effects, without a widget: the changes to
// an effect's steps, and import and export.
#include "settings/effectsfile.h"
#include "ui/effecttransfer.h"
#include "ui/stepedits.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QList<int> asList(const std::vector<std::uint8_t> &steps)
{
    return QList<int>(steps.begin(), steps.end());
}

std::vector<std::uint8_t> asSteps(const QList<int> &list)
{
    return std::vector<std::uint8_t>(list.begin(), list.end());
}

// "lamp,step" pairs after the word: "light 2,0 3,1".
QList<QPoint> cellsOf(const QStringList &words)
{
    QList<QPoint> cells;
    for (const QString &word : words.mid(1)) {
        const QStringList xy = word.split(QLatin1Char(','));
        cells.append(QPoint(xy.at(0).toInt(), xy.at(1).toInt()));
    }
    return cells;
}

std::optional<StepsAt> apply(const QString &edit, const StepsAt &at)
{
    const QStringList words = edit.split(QLatin1Char(' '));
    const QString what = words.first();
    if (what == QLatin1String("light") || what == QLatin1String("darken"))
        return StepEdits::setLamps(at, cellsOf(words), what == QLatin1String("light"));
    if (what == QLatin1String("add"))
        return StepEdits::addStep(at);
    if (what == QLatin1String("duplicate"))
        return StepEdits::duplicateStep(at);
    if (what == QLatin1String("remove"))
        return StepEdits::removeStep(at);
    if (what == QLatin1String("move"))
        return StepEdits::moveStep(at, words.at(1).toInt());
    qFatal("unknown edit %s", qPrintable(edit));
}

} // namespace

class EffectEditsTest : public QObject
{
    Q_OBJECT

private slots:
    void stepEdits_data();
    void stepEdits();
    void importedNamesAreFree_data();
    void importedNamesAreFree();
    void importTakesWhatFits_data();
    void importTakesWhatFits();
    void exportReadsBack();
    void exportFileName_data();
    void exportFileName();

private:
    QString writeFile(const QByteArray &bytes);
    QTemporaryDir dir;
    int files = 0;
};

QString EffectEditsTest::writeFile(const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("effects-%1.json").arg(++files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void EffectEditsTest::stepEdits_data()
{
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QList<int>>("stepsAfter");  // empty: the edit gives nothing
    QTest::addColumn<int>("currentAfter");

    const QList<int> none;
    QTest::newRow("light two lamps") << QList<int>{1, 2} << 0 << "light 2,0 7,1" << QList<int>{5, 130} << 0;
    QTest::newRow("darken a lit lamp") << QList<int>{3, 2} << 1 << "darken 0,0" << QList<int>{2, 2} << 1;
    QTest::newRow("light what is lit: nothing") << QList<int>{1, 2} << 0 << "light 0,0 1,1" << none << 0;
    QTest::newRow("darken what is dark: nothing") << QList<int>{1, 2} << 0 << "darken 1,0" << none << 0;
    QTest::newRow("add after the current") << QList<int>{1, 2, 3} << 1 << "add" << QList<int>{1, 2, 0, 3} << 2;
    QTest::newRow("add after the last") << QList<int>{1, 2} << 1 << "add" << QList<int>{1, 2, 0} << 2;
    QTest::newRow("add to a full effect: nothing") << QList<int>(255, 1) << 0 << "add" << none << 0;
    QTest::newRow("duplicate the current") << QList<int>{1, 2, 3} << 1 << "duplicate" << QList<int>{1, 2, 2, 3} << 2;
    QTest::newRow("duplicate in a full effect: nothing") << QList<int>(255, 1) << 254 << "duplicate" << none << 0;
    QTest::newRow("remove keeps the place") << QList<int>{1, 2, 3} << 1 << "remove" << QList<int>{1, 3} << 1;
    QTest::newRow("remove the last: the new last is current") << QList<int>{1, 2, 3} << 2 << "remove"
                                                              << QList<int>{1, 2} << 1;
    QTest::newRow("remove the only step: nothing") << QList<int>{7} << 0 << "remove" << none << 0;
    QTest::newRow("move down") << QList<int>{1, 2, 3} << 0 << "move 1" << QList<int>{2, 1, 3} << 1;
    QTest::newRow("move up") << QList<int>{1, 2, 3} << 2 << "move -1" << QList<int>{1, 3, 2} << 1;
    QTest::newRow("move past the last: nothing") << QList<int>{1, 2, 3} << 2 << "move 1" << none << 0;
    QTest::newRow("move before the first: nothing") << QList<int>{1, 2, 3} << 0 << "move -1" << none << 0;
}

void EffectEditsTest::stepEdits()
{
    QFETCH(QList<int>, steps);
    QFETCH(int, current);
    QFETCH(QString, edit);
    QFETCH(QList<int>, stepsAfter);
    QFETCH(int, currentAfter);

    const std::optional<StepsAt> after = apply(edit, {asSteps(steps), current});
    QCOMPARE(after.has_value(), !stepsAfter.isEmpty());
    if (after) {
        QCOMPARE(asList(after->steps), stepsAfter);
        QCOMPARE(after->current, currentAfter);
    }
}

void EffectEditsTest::importedNamesAreFree_data()
{
    QTest::addColumn<QStringList>("ownNames");
    QTest::addColumn<QStringList>("fileNames");
    QTest::addColumn<QStringList>("importedNames");

    QTest::newRow("no clash") << QStringList{"A"} << QStringList{"B"} << QStringList{"B"};
    QTest::newRow("a clash with an own effect") << QStringList{"A"} << QStringList{"A"} << QStringList{"A (2)"};
    QTest::newRow("the next free number") << QStringList{"A", "A (2)"} << QStringList{"A"} << QStringList{"A (3)"};
    // The second import's free name must not be the one the first took.
    QTest::newRow("a clash with an effect of the same import")
        << QStringList{"A"} << QStringList{"A (2)", "A"} << QStringList{"A (2)", "A (3)"};
}

void EffectEditsTest::importedNamesAreFree()
{
    QFETCH(QStringList, ownNames);
    QFETCH(QStringList, fileNames);
    QFETCH(QStringList, importedNames);

    UserEffectList own, inFile;
    for (const QString &name : ownNames)
        own.append({name, {1}});
    for (const QString &name : fileNames)
        inFile.append({name, {2, 4}});
    const QString path = dir.filePath(QStringLiteral("names.json"));
    QCOMPARE(writeEffectsFile(path, inFile, false).error, QString());

    const EffectImport import = effectsToImport(path, own, 10);
    QStringList names;
    for (const UserEffect &effect : import.effects) {
        names << effect.name;
        QCOMPARE(asList(effect.steps), (QList<int>{2, 4}));
    }
    QCOMPARE(names, importedNames);
    QCOMPARE(import.skipped, 0);
}

void EffectEditsTest::importTakesWhatFits_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("imported");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<bool>("fileHeldNone");
    QTest::addColumn<bool>("problemsSaid");

    const QByteArray three = R"({"version": 1, "effects": [{"name": "X", "steps": [1]},
        {"name": "Y", "steps": [2]}, {"name": "Z", "steps": [3]}]})";
    QTest::newRow("room for all") << three << 5 << 3 << 0 << false << false;
    QTest::newRow("room for one") << three << 1 << 1 << 2 << false << false;
    QTest::newRow("no room") << three << 0 << 0 << 3 << false << false;
    QTest::newRow("no effect in the file") << QByteArray(R"({"version": 1, "effects": []})") << 5 << 0 << 0 << true
                                           << false;
    QTest::newRow("a broken effect is left out")
        << QByteArray(R"({"version": 1, "effects": [{"name": "X", "steps": [1, 999]}, {"name": "Y", "steps": [6]}]})")
        << 5 << 1 << 1 << false << true;
    QTest::newRow("not an effects file") << QByteArray("{") << 5 << 0 << 0 << false << true;
}

void EffectEditsTest::importTakesWhatFits()
{
    QFETCH(QByteArray, file);
    QFETCH(int, room);
    QFETCH(int, imported);
    QFETCH(int, skipped);
    QFETCH(bool, fileHeldNone);
    QFETCH(bool, problemsSaid);

    const EffectImport import = effectsToImport(writeFile(file), {}, room);
    QCOMPARE(int(import.effects.size()), imported);
    QCOMPARE(import.skipped, skipped);
    QCOMPARE(import.fileHeldNone, fileHeldNone);
    QCOMPARE(!import.problems.isEmpty(), problemsSaid);
}

void EffectEditsTest::exportReadsBack()
{
    const UserEffect effect{QStringLiteral("Маятник"), {1, 2, 4, 2}};
    const QString path = dir.filePath(QStringLiteral("export.json"));
    QCOMPARE(exportEffectFile(path, effect), QString());
    const EffectImport import = effectsToImport(path, {}, 10);
    QCOMPARE(import.effects, UserEffectList{effect});

    // A file that cannot be written (its folder would be a file) says why.
    QVERIFY(!exportEffectFile(path + QStringLiteral("/inside.json"), effect).isEmpty());
}

void EffectEditsTest::exportFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << "Маятник" << "Маятник.json";
    QTest::newRow("a slash is no folder") << "1/2 шага" << "1_2 шага.json";
}

void EffectEditsTest::exportFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    QCOMPARE(::exportFileName(name), fileName);
}

QTEST_GUILESS_MAIN(EffectEditsTest)
#include "tst_effectedits.moc"
