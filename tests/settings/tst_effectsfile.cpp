// The effects file: what a whole file gives, what each kind of damage loses
// (only the broken effect), where the file lives, and how it is written.

#include "settings/effectsfile.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Checks how an effects list survives parsing, writing and damage. Small helpers build JSON text
// from raw entries, pull out effect names and move bytes to and from disk, so the tests can
// compare whole results. One table-driven test feeds each kind of damage to the parser and expects
// the surviving effects, the skip count and the first problem's text. The file tests work in
// temporary directories, and the configuration path is redirected once, before any test runs, so
// that the path test resolves inside a temporary directory.
QByteArray effectsText(const QByteArray &entries, const QByteArray &version = "1")
{
    // Entries and version are spliced in unescaped and unchecked, which lets a caller plant broken
    // JSON at an exact spot.
    return "{\"version\": " + version + ", \"effects\": [" + entries + "]}";
}

// Keeps the list's order, so one comparison of names checks count, order and identity together.
QStringList namesOf(const UserEffectList &effects)
{
    QStringList names;
    for (const UserEffect &effect : effects)
        names << effect.name;
    return names;
}

// A file that can't be opened gives the same empty array as an empty one, so compare the result
// only with text known not to be empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed on return, so the bytes are flushed before the caller goes on to read or
// replace it.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

const QByteArray a = R"({"name": "A", "steps": [1, 2, 4]})";
// The row that cuts a document short relies on how this text ends: dropping 8 bytes of the whole
// document stops inside the number 255.
const QByteArray b = R"({"name": "B", "steps": [255, 0]})";

}

// Qt Test runs the private slots in order of declaration, with initTestCase first, and calls
// damaged once for each row that damaged_data adds.
class TestEffectsFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeFile();
    void roundTrip();
    void damaged_data();
    void damaged();
    void tooManyEffects();
    void fileBesideTheSettings();
    void missingFileIsNoDamage();
    void writeKeepsCopyOfOld();
    void uncopyableOldFileIsNotOverwritten();

private:
    // Lives as long as the test object and is deleted with it, so the redirected configuration
    // path stays valid for every test.
    QTemporaryDir configHome;
};

void TestEffectsFile::initTestCase()
{
    // If this fails, Qt Test runs none of the tests, so none goes on with an empty configuration
    // path.
    QVERIFY(configHome.isValid());
    // Must come before anything asks for a settings path; otherwise the path would point into the
    // real user's configuration.
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
}

void TestEffectsFile::wholeFile()
{
    // The second effect carries an unknown key, which must be ignored without counting as damage
    // or adding a problem.
    const EffectsRead read = parseEffects(
        u8R"({"version": 1, "effects": [{"name": "Маятник", "steps": [1, 2, 4, 8, 16, 32, 64, 128, 64, 32, 16, 8, 4, 2]},
                                        {"name": "Вспышка", "steps": [255, 0], "colour": "ignored"}]})");
    QCOMPARE(namesOf(read.effects), (QStringList{u8"Маятник", u8"Вспышка"}));
    QCOMPARE(read.effects.at(0).steps,
             (std::vector<std::uint8_t>{1, 2, 4, 8, 16, 32, 64, 128, 64, 32, 16, 8, 4, 2}));
    QCOMPARE(read.effects.at(1).steps, (std::vector<std::uint8_t>{255, 0}));
    QCOMPARE(read.skipped, 0);
    QCOMPARE(read.damaged, false);
    QCOMPARE(read.problems, QStringList());
}

void TestEffectsFile::roundTrip()
{
    // Holds 0 to 254, one value for each of the 255 steps; this is the longest list accepted,
    // since 256 steps are refused in the damage table.
    std::vector<std::uint8_t> longest(255);
    for (int i = 0; i < 255; ++i)
        longest[std::size_t(i)] = std::uint8_t(i);
    // The names need JSON escaping (quote, backslash, tab) or take two UTF-16 units for one
    // character (the emoji). A lone zero step is a valid effect.
    const UserEffectList effects{{u8"Кавычки \" и \\ обратная черта", {0}},
                                 {u8"Ёлка 🎄\tтаб", {1, 3, 7, 15}},
                                 {QStringLiteral("longest"), longest}};
    const QByteArray json = effectsJson(effects);
    const EffectsRead read = parseEffects(json);
    QCOMPARE(read.damaged, false);
    // Also guards the loop below: a shorter result fails here, before at(i) could run past its
    // end.
    QCOMPARE(namesOf(read.effects), namesOf(effects));
    for (int i = 0; i < effects.size(); ++i)
        QCOMPARE(read.effects.at(i).steps, effects.at(i).steps);
    // One effect a line, so a person finds an effect and a diff shows which one changed.
    QCOMPARE(json.count('\n'), 5 + int(effects.size()));
    // No effects still gives a sound document, unlike one where the list itself is missing.
    QCOMPARE(parseEffects(effectsJson({})).damaged, false);
}

void TestEffectsFile::damaged_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QString>("problem");  // a piece of the first problem's text

    const QStringList ab{"A", "B"};
    // Effects and steps are numbered from 1 in the problem text: X is the second entry and 256 its
    // second step.
    QTest::newRow("step above 255") << effectsText(a + R"(, {"name": "X", "steps": [1, 256]}, )" + b) << ab << 1
                                    << u8"эффект 2 «X»: шаг 2";
    QTest::newRow("negative step") << effectsText(R"({"name": "X", "steps": [-1]}, )" + a + ", " + b) << ab << 1
                                   << u8"шаг 1 не целое";
    QTest::newRow("fractional step") << effectsText(a + R"(, {"name": "X", "steps": [1.5]}, )" + b) << ab << 1
                                     << u8"шаг 1 не целое";
    QTest::newRow("step as a string") << effectsText(a + R"(, {"name": "X", "steps": ["3"]}, )" + b) << ab << 1
                                      << u8"шаг 1 не целое";
    QTest::newRow("no steps") << effectsText(a + R"(, {"name": "X", "steps": []}, )" + b) << ab << 1
                              << u8"нет ни одного шага";
    QTest::newRow("steps missing") << effectsText(a + R"(, {"name": "X"}, )" + b) << ab << 1 << u8"нет списка шагов";
    // One 0 followed by 255 ones makes 256 steps, one over the limit.
    QByteArray steps256 = "0";
    for (int i = 1; i < 256; ++i)
        steps256 += ", 1";
    QTest::newRow("256 steps") << effectsText(a + R"(, {"name": "X", "steps": [)" + steps256 + "]}, " + b) << ab
                               << 1 << u8"больше 255 шагов";
    QTest::newRow("empty name") << effectsText(a + R"(, {"name": "", "steps": [1]}, )" + b) << ab << 1
                                << u8"пустое имя";
    QTest::newRow("blank name") << effectsText(a + R"(, {"name": "  ", "steps": [1]}, )" + b) << ab << 1
                                << u8"пустое имя";
    QTest::newRow("name missing") << effectsText(a + R"(, {"steps": [1]}, )" + b) << ab << 1 << u8"имя не задано";
    // A number is not turned into the name "7"; it is reported just like a missing name.
    QTest::newRow("name a number") << effectsText(a + R"(, {"name": 7, "steps": [1]}, )" + b) << ab << 1
                                   << u8"имя не задано";
    // The leading space doesn't make " A" a different name, so it collides with the A already
    // read.
    QTest::newRow("duplicate name: the later one goes")
        << effectsText(a + ", " + b + R"(, {"name": " A", "steps": [9]})") << ab << 1 << u8"имя уже есть";
    QTest::newRow("entry not an object") << effectsText(a + ", [1, 2], " + b) << ab << 1 << u8"не является объектом";
    // What is left of B ends in "[25". It must be dropped, not loaded with the shortened number as
    // a step.
    QTest::newRow("cut short in an effect") << effectsText(a + ", " + b).left(effectsText(a + ", " + b).size() - 8)
                                            << QStringList{"A"} << 1 << u8"не разбирается как JSON";
    // Damage between effects costs neither of them: nothing is skipped, yet the file still counts
    // as damaged.
    QTest::newRow("missing comma between effects") << effectsText(a + " " + b) << ab << 0
                                                   << u8"не разбирается как JSON";
    QTest::newRow("broken effect among whole ones")
        << effectsText(a + R"(, {"name": "X", "steps": [1,, 2]}, )" + b) << ab << 1 << u8"не разбирается как JSON";
    QTest::newRow("stray closing bracket") << QByteArray(R"({"version": 1, "effects": [)" + a
                                                         + R"(, {"name": "B", "steps": [255, 0]]}})")
                                           << QStringList{"A"} << 1 << u8"не разбирается как JSON";
    QTest::newRow("not JSON at all") << QByteArray("Маятник: 1 2 4 8") << QStringList() << 0
                                     << u8"не разбирается как JSON";
    QTest::newRow("empty file") << QByteArray() << QStringList() << 0 << u8"не разбирается как JSON";
    QTest::newRow("no effects list") << QByteArray(R"({"version": 1, "effect": []})") << QStringList() << 0
                                     << u8"нет списка эффектов";
    // An unknown version is reported, but the effects are still read.
    QTest::newRow("a later version") << effectsText(a + ", " + b, "2") << ab << 0 << u8"неизвестная версия формата: 2";
    QTest::newRow("no version") << QByteArray(R"({"effects": [)" + a + ", " + b + "]}") << ab << 0
                                << u8"версия формата не указана";
}

void TestEffectsFile::damaged()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, loaded);
    QFETCH(int, skipped);
    QFETCH(QString, problem);

    const EffectsRead read = parseEffects(json);
    QCOMPARE(namesOf(read.effects), loaded);
    QCOMPARE(read.skipped, skipped);
    QCOMPARE(read.damaged, true);
    // The emptiness check comes first because first() must not be called on an empty list.
    QVERIFY2(!read.problems.isEmpty() && read.problems.first().contains(problem),
             qPrintable(read.problems.join(QLatin1Char('\n'))));
    // B comes last in each row that keeps it, so last() shows that damage before or beside it left
    // its steps intact.
    if (loaded.contains(QStringLiteral("B")))
        QCOMPARE(read.effects.last().steps, (std::vector<std::uint8_t>{255, 0}));
}

void TestEffectsFile::tooManyEffects()
{
    QByteArrayList entries;
    for (int i = 1; i <= 240; ++i)
        entries << QByteArray(R"({"name": "e)" + QByteArray::number(i) + R"(", "steps": [1]})");
    // Goes in sixth, after e5, well before the limit is reached.
    entries.insert(5, R"({"name": "broken", "steps": []})");
    const EffectsRead read = parseEffects(effectsText(entries.join(", ")));
    // The broken one takes no slot: whole effects e1..e237 fill them all.
    QCOMPARE(read.effects.size(), 237);
    QCOMPARE(read.effects.last().name, QStringLiteral("e237"));
    // The broken entry plus e238, e239 and e240, each with a problem of its own.
    QCOMPARE(read.skipped, 4);
    QCOMPARE(read.problems.size(), 4);
    QVERIFY2(read.problems.last().contains(u8"больше 237 эффектов"), qPrintable(read.problems.last()));
}

void TestEffectsFile::fileBesideTheSettings()
{
    const QSettings settings(QStringLiteral("Tarsk Inc."), QStringLiteral("Lumora"));
    QCOMPARE(effectsFilePath(), QDir(configHome.path()).filePath(QStringLiteral("Tarsk Inc./Lumora-effects.json")));
    // Ties the location to where QSettings itself puts its file, not just to the path spelled out
    // above.
    QCOMPARE(QFileInfo(effectsFilePath()).dir(), QFileInfo(settings.fileName()).dir());
}

void TestEffectsFile::missingFileIsNoDamage()
{
    const EffectsRead read = readEffectsFile(configHome.filePath(QStringLiteral("none.json")));
    QCOMPARE(read.effects.size(), 0);
    QCOMPARE(read.damaged, false);
}

void TestEffectsFile::writeKeepsCopyOfOld()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lumora-effects.json"));
    // Breaks off inside B's steps, so a copy rebuilt from parsed effects could not match it byte
    // for byte.
    const QByteArray damagedText = effectsText(a + ", {\"name\": \"B\", \"steps\": [1,,");
    QVERIFY(writeBytes(path, damagedText));

    const UserEffectList effects{{QStringLiteral("A"), {1, 2, 4}}};
    EffectsWrite written = writeEffectsFile(path, effects, true);
    QCOMPARE(written.error, QString());
    QCOMPARE(fileBytes(written.keptCopy), damagedText);
    QCOMPARE(QFileInfo(written.keptCopy).dir(), QFileInfo(path).dir());
    QCOMPARE(fileBytes(path), effectsJson(effects));

    // A second copy within the same second gets a name of its own.
    const QString firstCopy = written.keptCopy;
    // The file now holds the effects from the first write, so those are what the second copy must
    // contain.
    written = writeEffectsFile(path, {}, true);
    QCOMPARE(written.error, QString());
    QVERIFY(written.keptCopy != firstCopy);
    QCOMPARE(fileBytes(firstCopy), damagedText);
    QCOMPARE(fileBytes(written.keptCopy), effectsJson(effects));

    // Without the copy asked for, none is made.
    written = writeEffectsFile(path, effects, false);
    QCOMPARE(written.keptCopy, QString());
    // The effects file and its two copies; a leftover temporary file would raise the count.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

// A directory where the file should be can be neither read nor copied (by
// root as little as by anyone): nothing is written over it.
void TestEffectsFile::uncopyableOldFileIsNotOverwritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lumora-effects.json"));
    QVERIFY(QDir().mkpath(path));
    const EffectsRead read = readEffectsFile(path);
    QCOMPARE(read.damaged, true);
    // Passes the damage flag on as the request for a copy; as that copy can't be made, the write
    // must report an error and stop.
    const EffectsWrite written = writeEffectsFile(path, {{QStringLiteral("A"), {1}}}, read.damaged);
    QVERIFY(!written.error.isEmpty());
    QVERIFY(QFileInfo(path).isDir());
    // The failed attempt must not leave a partial copy or new file behind either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}

// Uses a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestEffectsFile)
#include "tst_effectsfile.moc"
