// The operator's effects: the table built from them, and what keeps one from
// being stored.

#include "engine/effectlibrary.h"

#include <QtTest>

#include <cstring>

Q_DECLARE_METATYPE(EffectProblem)

namespace {

UserEffect effectOf(const QString &name, std::vector<std::uint8_t> steps)
{
    return {name, std::move(steps)};
}

// n effects named "e1".."en", effect i with i % 255 + 1 steps of value i % 256.
UserEffectList numberedEffects(int n)
{
    UserEffectList effects;
    for (int i = 0; i < n; ++i)
        effects.append(effectOf(QStringLiteral("e%1").arg(i + 1),
                                std::vector<std::uint8_t>(std::size_t(i % 255 + 1), std::uint8_t(i % 256))));
    return effects;
}

// The elements that differ from a table with only the built-in effects.
int elementsBeyondBuiltIns(const EffectTable &table, int firstSlot)
{
    int differing = 0;
    for (int slot = firstSlot; slot < EffectTable::slotCount; ++slot) {
        for (int element = 0; element < EffectTable::slotSize; ++element)
            differing += table.elements[slot][element] != 0;
    }
    return differing;
}

}

class TestEffectLibrary : public QObject
{
    Q_OBJECT

private slots:
    void tableFromEffects_data();
    void tableFromEffects();
    void builtInSlotsUnchanged();
    void problems_data();
    void problems();
};

void TestEffectLibrary::tableFromEffects_data()
{
    QTest::addColumn<int>("effects");
    QTest::addColumn<int>("definedCount");

    QTest::newRow("none: the built-in table") << 0 << 19;
    QTest::newRow("one") << 1 << 20;
    QTest::newRow("slot 255 filled") << 237 << 256;
    QTest::newRow("one too many: left out") << 238 << 256;
}

void TestEffectLibrary::tableFromEffects()
{
    QFETCH(int, effects);
    QFETCH(int, definedCount);

    const UserEffectList list = numberedEffects(effects);
    const std::unique_ptr<EffectTable> table = buildEffectTable(list);
    QCOMPARE(definedEffectCount(list), definedCount);

    int stepElements = 0;
    for (int i = 0; i < definedCount - UserEffects::firstSlot; ++i) {
        const int slot = UserEffects::firstSlot + i;
        const std::vector<std::uint8_t> &steps = list.at(i).steps;
        QCOMPARE(table->stepCount(slot), int(steps.size()));
        for (int position = 1; position <= int(steps.size()); ++position)
            QCOMPARE(table->element(slot, position), int(steps.at(std::size_t(position - 1))));
        // The count, and the steps that are not 0.
        stepElements += 1 + (i % 256 != 0 ? int(steps.size()) : 0);
    }
    // Nothing else was written: every element after a count and its steps, and
    // every slot beyond the effects, reads 0.
    QCOMPARE(elementsBeyondBuiltIns(*table, UserEffects::firstSlot), stepElements);
}

void TestEffectLibrary::builtInSlotsUnchanged()
{
    const std::unique_ptr<EffectTable> table = buildEffectTable(numberedEffects(237));
    QCOMPARE(std::memcmp(table->elements, builtInEffectTable.elements, sizeof(int) * EffectTable::slotSize * 19), 0);
}

void TestEffectLibrary::problems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("steps");
    QTest::addColumn<EffectProblem>("problem");

    // The list holds "Маятник" and "Волна" already; the checked effect is a new one.
    QTest::newRow("fine") << "Пила" << 1 << EffectProblem::None;
    QTest::newRow("255 steps") << "Пила" << 255 << EffectProblem::None;
    QTest::newRow("no steps") << "Пила" << 0 << EffectProblem::NoSteps;
    QTest::newRow("256 steps") << "Пила" << 256 << EffectProblem::TooManySteps;
    QTest::newRow("empty name") << "" << 4 << EffectProblem::BlankName;
    QTest::newRow("spaces only") << "   " << 4 << EffectProblem::BlankName;
    QTest::newRow("taken") << "Волна" << 4 << EffectProblem::DuplicateName;
    QTest::newRow("taken but for spaces") << " Волна " << 4 << EffectProblem::DuplicateName;
    QTest::newRow("case differs: another name") << "волна" << 4 << EffectProblem::None;
}

void TestEffectLibrary::problems()
{
    QFETCH(QString, name);
    QFETCH(int, steps);
    QFETCH(EffectProblem, problem);

    const UserEffectList saved{effectOf(QStringLiteral("Маятник"), {1, 2}), effectOf(QStringLiteral("Волна"), {3})};
    UserEffectList effects = saved;
    effects.append(effectOf(name, std::vector<std::uint8_t>(std::size_t(steps), 1)));
    QCOMPARE(effectProblem(effects, 2), problem);
    // An effect's own name never counts against it.
    QCOMPARE(nameProblem(saved, QStringLiteral("Волна"), 1), EffectProblem::None);
}

QTEST_GUILESS_MAIN(TestEffectLibrary)
#include "tst_effectlibrary.moc"
