// The built-in effect table, the engine random source and the three generated
// effects.

#include "engine/effecttable.h"
#include "engine/generators.h"
#include "engine/randomsource.h"
#include "enginefakes.h"

#include <QtTest>

#include <climits>

namespace {

QList<int> stepsOf(const EffectTable &table, int effect)
{
    QList<int> steps;
    for (int position = 1; position <= table.stepCount(effect); ++position)
        steps.append(table.element(effect, position));
    return steps;
}

}

class TestEffectTable : public QObject
{
    Q_OBJECT

private slots:
    void builtInEffect_data();
    void builtInEffect();
    void emptySlots();
    void lookupOutsideTable_data();
    void lookupOutsideTable();
    void stepCountStaysWithinSlot();

    void randomSourceKnownSequence();
    void randomSourceRangeAndReseed();

    void lampDraw_data();
    void lampDraw();
    void randomNumber_data();
    void randomNumber();
    void randomLampMasked();
    void randomStrobeAlternates();
};

void TestEffectTable::builtInEffect_data()
{
    QTest::addColumn<int>("effect");
    QTest::addColumn<QList<int>>("steps");

    QTest::newRow("0 running light") << 0 << QList<int>{1, 2, 4, 8, 16, 32, 64, 128};
    QTest::newRow("1 running shadow") << 1 << QList<int>{254, 253, 251, 247, 239, 223, 191, 127};
    QTest::newRow("2 double running light") << 2 << QList<int>{3, 6, 12, 24, 48, 96, 192, 129};
    QTest::newRow("3 running strobe")
        << 3 << QList<int>{1, 0, 2, 0, 4, 0, 8, 0, 16, 0, 32, 0, 64, 0, 128, 0};
    QTest::newRow("4 reflected") << 4 << QList<int>{1, 2, 4, 8, 16, 32, 64, 128, 64, 32, 16, 8, 4, 2};
    QTest::newRow("5 filling")
        << 5 << QList<int>{0, 1, 3, 7, 15, 31, 63, 127, 255, 254, 252, 248, 240, 224, 192, 128};
    QTest::newRow("6 random number") << 6 << QList<int>{0};
    QTest::newRow("7 random lamp") << 7 << QList<int>{0};
    QTest::newRow("8 random strobe") << 8 << QList<int>{0};
    QTest::newRow("9 two running") << 9 << QList<int>{17, 34, 68, 136};
    QTest::newRow("10") << 10 << QList<int>{31, 47, 79, 143};
    QTest::newRow("11") << 11 << QList<int>{234, 213, 186, 117};
    QTest::newRow("12") << 12 << QList<int>{26, 37, 74, 133};
    QTest::newRow("13") << 13 << QList<int>{16, 32, 64, 128, 4, 8};
    QTest::newRow("14") << 14 << QList<int>{19, 35, 67, 131, 7, 11};
    QTest::newRow("15") << 15 << QList<int>{3};
    QTest::newRow("16") << 16 << QList<int>{12};
    QTest::newRow("17 all lit") << 17 << QList<int>{255};
    QTest::newRow("18") << 18 << QList<int>{255, 243};
}

void TestEffectTable::builtInEffect()
{
    QFETCH(int, effect);
    QFETCH(QList<int>, steps);

    const EffectTable &table = builtInEffectTable;
    QCOMPARE(table.elements[effect][0], int(steps.size()));
    QCOMPARE(stepsOf(table, effect), steps);
    for (int position = int(steps.size()) + 1; position < EffectTable::slotSize; ++position)
        QCOMPARE(table.elements[effect][position], 0);
}

void TestEffectTable::emptySlots()
{
    QCOMPARE(builtInEffectCount, 19);
    for (int effect = builtInEffectCount; effect < EffectTable::slotCount; ++effect) {
        for (int position = 0; position < EffectTable::slotSize; ++position)
            QCOMPARE(builtInEffectTable.elements[effect][position], 0);
    }
    // The lamp draw's "no lamp" indices.
    QCOMPARE(builtInEffectTable.element(0, 9), 0);
    QCOMPARE(builtInEffectTable.element(0, 10), 0);
}

void TestEffectTable::lookupOutsideTable_data()
{
    QTest::addColumn<int>("effect");
    QTest::addColumn<int>("position");

    QTest::newRow("effect -1") << -1 << 1;
    QTest::newRow("effect 256") << 256 << 1;
    QTest::newRow("effect INT_MIN") << INT_MIN << 0;
    QTest::newRow("effect INT_MAX") << INT_MAX << 0;
    QTest::newRow("position -1") << 0 << -1;
    QTest::newRow("position 256") << 0 << 256;
}

void TestEffectTable::lookupOutsideTable()
{
    QFETCH(int, effect);
    QFETCH(int, position);
    QCOMPARE(builtInEffectTable.element(effect, position), 0);
    QCOMPARE(builtInEffectTable.stepCount(effect), effect >= 0 && effect < 256 ? 8 : 0);
}

void TestEffectTable::stepCountStaysWithinSlot()
{
    // A replacement table may carry any count; the engine wraps within 0..255.
    static EffectTable edited = builtInEffectTable;
    edited.elements[30][0] = 1000;
    edited.elements[31][0] = -5;
    QCOMPARE(edited.stepCount(30), EffectTable::maxSteps);
    QCOMPARE(edited.stepCount(31), 0);
    QCOMPARE(edited.stepCount(0), 8);
}

void TestEffectTable::randomSourceKnownSequence()
{
    // The generator's well-known first values for seed 1.
    EngineRandom random(1);
    QList<int> first;
    for (int i = 0; i < 5; ++i)
        first.append(random.next());
    QCOMPARE(first, (QList<int>{41, 18467, 6334, 26500, 19169}));
}

void TestEffectTable::randomSourceRangeAndReseed()
{
    EngineRandom random;  // seeded as at every engine start
    QList<int> firstRun;
    int smallest = INT_MAX;
    int largest = INT_MIN;
    for (int i = 0; i < 200000; ++i) {
        const int value = random.next();
        if (i < 10)
            firstRun.append(value);
        smallest = qMin(smallest, value);
        largest = qMax(largest, value);
    }
    QCOMPARE(smallest, 0);
    QCOMPARE(largest, RandomSource::maxValue);

    random.seed(EngineRandom::startSeed);
    QList<int> secondRun;
    for (int i = 0; i < 10; ++i)
        secondRun.append(random.next());
    QCOMPARE(secondRun, firstRun);
    // 123 * 214013 + 2531011 = 28854610; bits 16..30 of it are 440.
    QCOMPARE(firstRun.first(), 440);
}

void TestEffectTable::lampDraw_data()
{
    QTest::addColumn<int>("lastLamp");
    QTest::addColumn<int>("draw");
    QTest::addColumn<int>("newLastLamp");
    QTest::addColumn<int>("lampValue");

    QTest::newRow("draw 0 is lamp 1") << 0 << 0 << 1 << 1;
    QTest::newRow("4063 still lamp 1") << 0 << 4063 << 1 << 1;
    QTest::newRow("4064 is lamp 2") << 0 << 4064 << 2 << 2;
    QTest::newRow("32511 is lamp 8") << 0 << 32511 << 8 << 128;
    QTest::newRow("32512 is index 9, dark") << 0 << 32512 << 9 << 0;
    QTest::newRow("repeat of lamp 3 gives lamp 4") << 3 << 8128 << 4 << 8;
    QTest::newRow("repeat of lamp 8 gives dark 9") << 8 << 30000 << 9 << 0;
    QTest::newRow("repeat of 9 gives dark 10") << 9 << 32767 << 10 << 0;
    QTest::newRow("no repeat after 10") << 10 << 32767 << 9 << 0;
}

void TestEffectTable::lampDraw()
{
    QFETCH(int, lastLamp);
    QFETCH(int, draw);
    QFETCH(int, newLastLamp);
    QFETCH(int, lampValue);

    GeneratorState state;
    state.lastLamp = static_cast<std::uint8_t>(lastLamp);
    ScriptedRandom random({draw});
    QCOMPARE(drawLamp(state, random, builtInEffectTable), lampValue);
    QCOMPARE(int(state.lastLamp), newLastLamp);
    QCOMPARE(random.drawsLeft(), 0);
}

void TestEffectTable::randomNumber_data()
{
    QTest::addColumn<int>("draw");
    QTest::addColumn<int>("outMask");
    QTest::addColumn<int>("mirror");
    QTest::addColumn<int>("port");

    QTest::newRow("0") << 0 << 255 << 0 << 0;
    QTest::newRow("127 gives 1") << 127 << 255 << 1 << 1;
    QTest::newRow("32511 gives 255") << 32511 << 255 << 255 << 255;
    QTest::newRow("32512 gives 256") << 32512 << 255 << 256 << 0;
    QTest::newRow("32766 gives 258") << 32766 << 255 << 258 << 2;
    QTest::newRow("32767 gives 258") << 32767 << 255 << 258 << 2;
    QTest::newRow("mask applies to the port only") << 127 * 200 << 0x0F << 200 << (200 & 0x0F);
    QTest::newRow("mask 0") << 32767 << 0 << 258 << 0;
}

void TestEffectTable::randomNumber()
{
    QFETCH(int, draw);
    QFETCH(int, outMask);
    QFETCH(int, mirror);
    QFETCH(int, port);

    GeneratorState state;
    ScriptedRandom random({draw});
    const GeneratedStep step = generateStep(GeneratedEffect::RandomNumber, state, random,
                                            builtInEffectTable, outMask);
    QCOMPARE(step.mirrorValue, mirror);
    QCOMPARE(static_cast<unsigned char>(step.portValue), static_cast<unsigned char>(port));
    QCOMPARE(random.drawsLeft(), 0);
}

void TestEffectTable::randomLampMasked()
{
    GeneratorState state;
    ScriptedRandom random({4064 * 6});  // lamp 7
    const GeneratedStep step = generateStep(GeneratedEffect::RandomLamp, state, random,
                                            builtInEffectTable, 0x3F);
    QCOMPARE(step.mirrorValue, 64);
    QCOMPARE(step.portValue, 0);
    QCOMPARE(int(state.lastLamp), 7);
}

void TestEffectTable::randomStrobeAlternates()
{
    GeneratorState state;
    ScriptedRandom random({0, 4064, 8128});
    QList<int> mirrors;
    for (int i = 0; i < 5; ++i)
        mirrors.append(generateStep(GeneratedEffect::RandomStrobe, state, random,
                                    builtInEffectTable, 255).mirrorValue);
    // Lamp, dark, lamp, dark, lamp: the dark steps take no draw.
    QCOMPARE(mirrors, (QList<int>{1, 0, 2, 0, 4}));
    QCOMPARE(random.drawsLeft(), 0);
    QCOMPARE(random.drawsBeyondScript, 0);
    QCOMPARE(int(state.strobeToggle), 1);
}

QTEST_GUILESS_MAIN(TestEffectTable)
#include "tst_effecttable.moc"
