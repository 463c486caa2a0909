// The built program on a simulated port, played only from outside: its bytes
// on the data register, its indicator lines, and the front-panel keys pressed
// by setting the status register.

#include "tests/e2e/lumorarun.h"
#include "tests/e2e/showcheck.h"

#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

namespace {

constexpr std::uint64_t ms = 1'000'000;
// A key set just after the engine scanned the keys is seen one tick later: a
// step in that tick still plays the old way.
constexpr std::uint64_t oneTickNs = 15 * ms;
// At the default delay of 22 a step comes every 230 ms.
constexpr int slowStepTimeoutMs = 5000;

constexpr unsigned char keyReverse = 63;
constexpr unsigned char keyDelayReset = 111;
constexpr unsigned char keySync = 119;
constexpr unsigned char keyEffect = 255;

// Control bits that are the inverted indicator lines: clear = line high = on.
constexpr unsigned char reverseBit = 1;
constexpr unsigned char randomEffectBit = 2;
constexpr unsigned char synchroBit = 8;
// The sync-pulse line is not inverted: set = line high.
constexpr unsigned char syncPulseBit = 4;

// Starts the program on a fresh port and waits for its first step, so that
// the engine is known to run; cursor then stands after that step. Answers an
// empty string or what went wrong.
QString startShowing(LumoraRun &run, std::uint64_t &cursor)
{
    if (!run.setUpError().isEmpty())
        return run.setUpError();
    cursor = run.cursor();
    const QString started = run.start();
    if (!started.isEmpty())
        return started;
    if (run.waitForDataWrites(cursor, 1, slowStepTimeoutMs).empty())
        return QStringLiteral("no step on the data register within %1 ms of the start").arg(slowStepTimeoutMs);
    return QString();
}

// True once the indicator line is seen on for longer than a tick: the effect
// key's whole-register write can clear an indicator bit for a moment within a
// tick, which is not the indicator switching on.
std::function<bool()> lineStaysOn(dlportio::SimPort &port, unsigned char bit)
{
    auto onSince = std::make_shared<std::uint64_t>(0);
    return [&port, bit, onSince] {
        const std::uint64_t now = dlportio::monotonicNowNs();
        if (port.control() & bit) {
            *onSince = 0;
            return false;
        }
        if (*onSince == 0)
            *onSince = now;
        return now - *onSince > oneTickNs;
    };
}

// Waits for the end of a tick that began at least a tick after sinceNs: every
// tick ends with a write of the control register (the sync-pulse line let
// go), so by that write the engine has scanned the keys as they were at
// sinceNs and done what they ask. False when no such tick came in timeoutMs.
bool waitForTickAfter(LumoraRun &run, std::uint64_t &cursor, std::uint64_t sinceNs, int timeoutMs)
{
    return LumoraRun::waitUntil([&] {
        for (const dlportio::RegisterWrite &write : run.writesSince(cursor)) {
            if (write.address == dlportio::controlAddress && write.timeNs >= sinceNs + 2 * oneTickNs)
                return true;
        }
        return false;
    }, timeoutMs);
}

} // namespace

class TestE2eShow : public QObject
{
    Q_OBJECT

private slots:
    void runningLightInOrderAtDefaultDelay()
    {
        LumoraRun run;
        std::uint64_t cursor = 0;
        QCOMPARE(startShowing(run, cursor), QString());
        const auto steps = run.waitForDataWrites(cursor, 9, 10 * slowStepTimeoutMs);
        QCOMPARE(steps.size(), std::size_t(9));
        QCOMPARE(stepsProblem(steps, runningLightForward, 200, 300), QString());
    }

    // The press selects effect 1 at step position 1, so the next step plays
    // step 2 of the running shadow; the effect index / 2 (0) goes to the
    // control register as a whole.
    void effectKeySelectsNextEffect()
    {
        LumoraRun run;
        std::uint64_t cursor = 0;
        QCOMPARE(startShowing(run, cursor), QString());
        const std::uint64_t pressedAt = dlportio::monotonicNowNs();
        run.holdKey(keyEffect, 100);

        std::vector<dlportio::RegisterWrite> seen;
        std::size_t shadows = 0;
        QVERIFY(LumoraRun::waitUntil([&] {
            for (const dlportio::RegisterWrite &write : run.writesSince(cursor)) {
                seen.push_back(write);
                if (write.address == dlportio::dataAddress && isRunningShadow(write.value))
                    ++shadows;
            }
            return shadows >= 3;
        }, 4 * slowStepTimeoutMs));

        bool controlCleared = false;
        std::vector<int> shadowSteps;
        for (const dlportio::RegisterWrite &write : seen) {
            if (write.address == dlportio::controlAddress && write.timeNs >= pressedAt && write.value == 0)
                controlCleared = true;
            if (write.address != dlportio::dataAddress || write.timeNs < pressedAt)
                continue;
            if (isRunningShadow(write.value))
                shadowSteps.push_back(write.value);
            else
                QVERIFY2(shadowSteps.empty() && write.timeNs < pressedAt + oneTickNs,
                         qPrintable(QStringLiteral("byte %1 after the effect key").arg(write.value)));
        }
        QVERIFY(controlCleared);
        QCOMPARE(shadowSteps.size(), std::size_t(3));
        QCOMPARE(shadowSteps[0], 253);
        QCOMPARE(shadowSteps[1], 251);
        QCOMPARE(shadowSteps[2], 247);
    }

    void reverseKeyReversesTheOrder()
    {
        LumoraRun run;
        std::uint64_t cursor = 0;
        QCOMPARE(startShowing(run, cursor), QString());
        QCOMPARE(run.port().control() & reverseBit, int(reverseBit));
        int before = run.port().data();
        const std::uint64_t pressedAt = dlportio::monotonicNowNs();
        run.holdKey(keyReverse, 100);
        QVERIFY(LumoraRun::waitUntil(lineStaysOn(run.port(), reverseBit), 1000));

        const auto steps = run.waitForDataWrites(cursor, 4, 4 * slowStepTimeoutMs);
        QCOMPARE(steps.size(), std::size_t(4));
        for (const dlportio::RegisterWrite &step : steps) {
            // A step within the tick of the press may still go forward.
            if (step.timeNs >= pressedAt + oneTickNs)
                QCOMPARE(int(step.value), runningLightBackward(before));
            before = step.value;
        }
    }

    // The countdown already running finishes; from then on every tick steps.
    void delayResetKeyStepsEveryTick()
    {
        LumoraRun run;
        std::uint64_t cursor = 0;
        QCOMPARE(startShowing(run, cursor), QString());
        const std::uint64_t pressedAt = dlportio::monotonicNowNs();
        run.holdKey(keyDelayReset, 100);
        // The first step a tick after the press, when the engine has seen the
        // key, ends the countdown that was running (or is already the first of
        // every tick); from it on, a step every tick.
        std::vector<dlportio::RegisterWrite> steps;
        LumoraRun::waitUntil([&] {
            for (const dlportio::RegisterWrite &write : run.writesSince(cursor)) {
                if (write.address == dlportio::dataAddress && steps.size() < 31
                    && (!steps.empty() || write.timeNs >= pressedAt + oneTickNs))
                    steps.push_back(write);
            }
            return steps.size() == 31;
        }, slowStepTimeoutMs);
        QCOMPARE(steps.size(), std::size_t(31));
        QCOMPARE(stepsProblem(steps, runningLightForward, 7, 20), QString());
    }

    // Holding the effect key toggles random effect at its 130th tick, holding
    // the sync key toggles synchro at its 202nd. The key is held until the
    // indicator line goes high and let go at once, so that it cannot toggle
    // twice; the time it took shows that it was the long hold that did it.
    void longHoldSwitchesModeOn_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("indicatorBit");
        QTest::addColumn<int>("minHeldMs");
        QTest::addColumn<int>("maxHeldMs");
        QTest::newRow("effect key: random effect") << int(keyEffect) << int(randomEffectBit) << 1200 << 2500;
        QTest::newRow("sync key: synchro") << int(keySync) << int(synchroBit) << 1900 << 3500;
    }

    void longHoldSwitchesModeOn()
    {
        QFETCH(int, key);
        QFETCH(int, indicatorBit);
        QFETCH(int, minHeldMs);
        QFETCH(int, maxHeldMs);
        LumoraRun run;
        std::uint64_t cursor = 0;
        QCOMPARE(startShowing(run, cursor), QString());
        QCOMPARE(run.port().control() & indicatorBit, indicatorBit);
        const int heldMs = run.holdKeyUntil(key, lineStaysOn(run.port(), indicatorBit), maxHeldMs + 1000);
        qInfo("switched on after %d ms of holding", heldMs);
        QVERIFY2(heldMs >= minHeldMs && heldMs <= maxHeldMs, qPrintable(QStringLiteral("held %1 ms").arg(heldMs)));
        // Letting go must not switch it off again: checked once the engine has
        // seen the key let go.
        const std::uint64_t releasedAt = dlportio::monotonicNowNs();
        cursor = run.cursor();
        QVERIFY2(waitForTickAfter(run, cursor, releasedAt, slowStepTimeoutMs), "no tick after the key was let go");
        QCOMPARE(run.port().control() & indicatorBit, 0);
    }

    // With synchro off a sync press only flashes the sync-pulse line for a tick.
    void syncKeyFlashesSyncPulseLine()
    {
        LumoraRun run;
        std::uint64_t cursor = 0;
        QCOMPARE(startShowing(run, cursor), QString());
        run.holdKey(keySync, 100);
        bool flashed = false;
        for (const dlportio::RegisterWrite &write : run.writesSince(cursor))
            flashed = flashed || (write.address == dlportio::controlAddress && (write.value & syncPulseBit));
        QVERIFY(flashed);
        QCOMPARE(run.port().control() & syncPulseBit, 0);
    }
};

QTEST_GUILESS_MAIN(TestE2eShow)
#include "tst_e2e_show.moc"
