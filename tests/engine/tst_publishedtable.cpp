// The table the window publishes and the engine plays: replaced whole between
// ticks, kept while the engine holds it, freed once it does not.

#include "engine/effectlibrary.h"
#include "engine/publishedtable.h"
#include "enginerun.h"

#include <QtTest>

namespace {

constexpr int pendulumSlot = UserEffects::firstSlot;
const std::vector<std::uint8_t> pendulum{1, 2, 4, 8, 16, 32, 64, 128, 64, 32, 16, 8, 4, 2};

// A table whose first user effect is `steps`.
std::unique_ptr<const EffectTable> tableWith(const std::vector<std::uint8_t> &steps)
{
    return buildEffectTable({{QStringLiteral("test"), steps}});
}

// An engine run that plays slot 19 of whatever `published` holds, one step a tick.
struct PublishedRun : EngineRun
{
    PublishedEffectTable published;

    PublishedRun()
    {
        state.effectSource = &published;
        shared.effectIndex.store(pendulumSlot);
        shared.effectCount.store(UserEffects::firstSlot + 1);
        shared.delayTicks.store(0);
    }
    ~PublishedRun() { published.letGo(); }
};

}

class TestPublishedTable : public QObject
{
    Q_OBJECT

private slots:
    void replacedTablesAreFreed();
    void heldTableIsKeptUntilLetGo();
    void userEffectPlays_data();
    void userEffectPlays();
    void newTableFromTheNextTick();
    void stepInProgressKeepsItsTable();
    void randomChangeDrawsBuiltInEffectsOnly();
};

void TestPublishedTable::replacedTablesAreFreed()
{
    PublishedEffectTable published;
    QCOMPARE(published.hold(), &builtInEffectTable);
    published.letGo();
    for (int value = 1; value <= 5; ++value)
        published.publish(tableWith({std::uint8_t(value)}));
    QCOMPARE(published.keptTables(), std::size_t(0));
    QCOMPARE(published.hold()->element(pendulumSlot, 1), 5);
    published.letGo();
}

void TestPublishedTable::heldTableIsKeptUntilLetGo()
{
    PublishedEffectTable published;
    published.publish(tableWith({11}));
    const EffectTable *held = published.hold();

    published.publish(tableWith({22}));
    published.publish(tableWith({33}));
    // The one the engine holds is kept (and still reads as it did); the one it
    // never held is gone.
    QCOMPARE(published.keptTables(), std::size_t(1));
    QCOMPARE(held->element(pendulumSlot, 1), 11);

    QCOMPARE(published.hold()->element(pendulumSlot, 1), 33);
    published.publish(tableWith({44}));
    QCOMPARE(published.keptTables(), std::size_t(1));  // now 33 is held

    published.letGo();
    published.publish(tableWith({55}));
    QCOMPARE(published.keptTables(), std::size_t(0));
}

void TestPublishedTable::userEffectPlays_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QList<int>>("writes");

    QTest::newRow("forward, wrapping after step 14")
        << 1 << QList<int>{1, 2, 4, 8, 16, 32, 64, 128, 64, 32, 16, 8, 4, 2, 1, 2};
    QTest::newRow("backward from the last step")
        << -1 << QList<int>{2, 4, 8, 16, 32, 64, 128, 64, 32, 16, 8, 4, 2, 1, 2, 4};
}

void TestPublishedTable::userEffectPlays()
{
    QFETCH(int, direction);
    QFETCH(QList<int>, writes);

    PublishedRun run;
    run.published.publish(tableWith(pendulum));
    run.shared.direction.store(direction);
    run.tick();  // the first step comes in the second tick
    run.ticksWritingData(int(writes.size()));
    QCOMPARE(run.dataWrites(), writes);
    QCOMPARE(run.shared.outputByte.load(), writes.last());
}

void TestPublishedTable::newTableFromTheNextTick()
{
    PublishedRun run;
    run.published.publish(tableWith({0x11, 0x11, 0x11}));
    run.tick();
    run.tick();
    run.published.publish(tableWith({0x22, 0x22, 0x22}));
    QCOMPARE(run.published.keptTables(), std::size_t(1));  // the engine held 0x11 at the swap
    run.tick();
    QCOMPARE(run.dataWrites(), (QList<int>{0x11, 0x22}));
    run.published.letGo();
    run.published.publish(tableWith({0x33}));
    QCOMPARE(run.published.keptTables(), std::size_t(0));
}

// The stroboscope's on-time falls in the middle of a step: a table published
// then is played from the next tick on, and the step's own table stays alive.
void TestPublishedTable::stepInProgressKeepsItsTable()
{
    PublishedRun run;
    run.published.publish(tableWith({0x11}));
    run.shared.delayTicks.store(5);
    run.shared.stroboscope.store(1);
    const EffectTable *heldDuringStep = nullptr;
    std::size_t keptDuringStep = 99;
    run.pacer.duringStrobe = [&] {
        heldDuringStep = run.state.effects;
        run.published.publish(tableWith({0x22}));
        keptDuringStep = run.published.keptTables();
    };
    run.tick();
    run.tick();  // steps with 0x11; the new table arrives during its on-time
    QCOMPARE(keptDuringStep, std::size_t(1));
    QCOMPARE(run.state.effects, heldDuringStep);
    QCOMPARE(run.state.effects->element(pendulumSlot, 1), 0x11);

    run.pacer.duringStrobe = nullptr;
    run.shared.stroboscope.store(0);
    run.shared.delayTicks.store(0);
    for (int tick = 0; tick < 5; ++tick)  // the countdown of 4 left by the on-time, then a step
        run.tick();
    QCOMPARE(run.dataWrites(), (QList<int>{0x11, 0, 0x22}));  // step, dark phase, the new table's step
    run.published.publish(tableWith({0x33}));
    QCOMPARE(run.published.keptTables(), std::size_t(1));  // 0x22 is held
}

void TestPublishedTable::randomChangeDrawsBuiltInEffectsOnly()
{
    PublishedRun run;
    UserEffectList effects;
    for (int i = 0; i < UserEffects::maxCount; ++i)
        effects.append({QStringLiteral("e%1").arg(i), {std::uint8_t(i)}});
    run.published.publish(buildEffectTable(effects));
    run.shared.effectCount.store(definedEffectCount(effects));
    run.shared.randomEffect.store(1);
    run.tick();  // the first step comes in the second tick
    int highest = -1;
    for (int change = 0; change < 2000; ++change) {
        run.shared.randomEffectCounter.store(0);
        run.tick();
        highest = qMax(highest, run.shared.effectIndex.load());
    }
    // 16 is the highest effect a draw can give (1 draw in 128).
    QCOMPARE(highest, 16);
}

QTEST_GUILESS_MAIN(TestPublishedTable)
#include "tst_publishedtable.moc"
