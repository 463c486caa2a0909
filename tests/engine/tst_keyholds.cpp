// The hold times that the help window quotes are the ones the key scan keeps:
// a key held through whole engine ticks acts again first at the quoted tick,
// then once every quoted period.
#include "enginefakes.h"

#include "engine/keyholds.h"
#include "engine/sharedstate.h"

#include <QTest>

using SharedMember = SharedInt SharedState::*;
Q_DECLARE_METATYPE(SharedMember)

class TestKeyHolds : public QObject
{
    Q_OBJECT

private slots:
    void longPressesComeAtTheQuotedTicks_data();
    void longPressesComeAtTheQuotedTicks();
};

void TestKeyHolds::longPressesComeAtTheQuotedTicks_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<SharedMember>("variable");
    QTest::addColumn<int>("randomEffect");  // held during the press
    QTest::addColumn<int>("firstTick");
    QTest::addColumn<int>("period");        // 0: acts on every tick from then on
    QTest::newRow("delay-up repeats") << int(KeyCode::DelayUp) << &SharedState::delayTicks << 0
                                      << KeyHold::delayUpRepeatTick << 0;
    QTest::newRow("delay-reset toggles random delay")
        << int(KeyCode::DelayReset) << &SharedState::randomDelay << 1 << KeyHold::randomDelayToggleTick
        << KeyHold::randomDelayTogglePeriod;
    QTest::newRow("sync toggles synchro") << int(KeyCode::Sync) << &SharedState::synchro << 0
                                          << KeyHold::synchroToggleTick << KeyHold::synchroTogglePeriod;
    QTest::newRow("effect toggles random effect") << int(KeyCode::Effect) << &SharedState::randomEffect << 0
                                                  << KeyHold::randomEffectToggleTick
                                                  << KeyHold::randomEffectTogglePeriod;
}

void TestKeyHolds::longPressesComeAtTheQuotedTicks()
{
    QFETCH(int, key);
    QFETCH(SharedMember, variable);
    QFETCH(int, randomEffect);
    QFETCH(int, firstTick);
    QFETCH(int, period);

    SharedState shared;
    FakePort port;
    KeyState keys;
    int stepPosition = 0;
    SharedInt &watched = shared.*variable;
    const int lastTick = firstTick + 2 * std::max(period, 1);
    QList<int> actedAt;
    for (int tick = 1; tick <= lastTick; ++tick) {
        watched.store(5);  // a value the press itself never sets, so every action shows
        if (variable != &SharedState::randomEffect)
            shared.randomEffect.store(randomEffect);
        scanKeys(static_cast<unsigned char>(key), shared, port, keys, stepPosition);
        releaseKeys(static_cast<unsigned char>(key), keys);
        if (watched.load() != 5 && tick > 1)
            actedAt.append(tick);
    }
    const QList<int> expected = period == 0 ? QList<int>{firstTick, firstTick + 1, firstTick + 2}
                                            : QList<int>{firstTick, firstTick + period, firstTick + 2 * period};
    QCOMPARE(actedAt, expected);
}

QTEST_APPLESS_MAIN(TestKeyHolds)
#include "tst_keyholds.moc"
