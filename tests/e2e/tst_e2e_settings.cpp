// SIGTERM closes the program the ordinary way: it exits with 0 and auto-save
// has written all eighteen settings with the values that the keys gave; a
// second start plays on from them.

#include "tests/e2e/lumorarun.h"
#include "tests/e2e/showcheck.h"

#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <QThread>

namespace {

constexpr int stepTimeoutMs = 5000;
// Long enough for the engine to see the key and then see it let go (10 ms ticks).
constexpr int pressMs = 100;

} // namespace

class TestE2eSettings : public QObject
{
    Q_OBJECT

private slots:
    void keysAreSavedOnSigtermAndResumed()
    {
        LumoraRun run;
        QCOMPARE(run.setUpError(), QString());
        std::uint64_t cursor = run.cursor();
        QCOMPARE(run.start(), QString());
        QCOMPARE(run.waitForDataWrites(cursor, 1, stepTimeoutMs).size(), std::size_t(1));

        // Effect 1, reversed, no delay.
        for (const unsigned char key : {255, 63, 111}) {
            run.holdKey(key, pressMs);
            QThread::msleep(pressMs);
        }
        QCOMPARE(run.terminate(), QString());

        QVERIFY2(QFileInfo::exists(run.settingsFile()), qPrintable(run.settingsFile()));
        QSettings saved(run.settingsFile(), QSettings::IniFormat);
        QStringList keys = saved.allKeys();
        keys.sort();
        QStringList expected{"Geometry", "Auto Save Settings", "Enable Toolbar", "Effect", "Delay",
                             "Random Delay", "Revers", "Random Effect", "Maska Out Pin", "Random Effect Counter",
                             "Stroboskop", "Delay Stroboskop", "Start", "Synchro", "Takting Generator",
                             "Minimum Random Delay", "Maximum Random Delay", "State Splitter pos range del",
                             "Sound Sync", "Sound Sync Input", "Sound Sync Division"};
        expected.sort();
        QCOMPARE(keys, expected);
        QCOMPARE(saved.value("Effect").toInt(), 1);
        QCOMPARE(saved.value("Revers").toInt(), -1);
        QCOMPARE(saved.value("Delay").toInt(), 0);
        // Untouched by the keys: still the values of a first start.
        QCOMPARE(saved.value("Start").toInt(), 1);
        QCOMPARE(saved.value("Random Effect").toInt(), 0);
        QCOMPARE(saved.value("Synchro").toInt(), 0);
        QCOMPARE(saved.value("Sound Sync").toInt(), 0);

        // The second start plays the running shadow backwards, a step a tick.
        cursor = run.cursor();
        QCOMPARE(run.start(), QString());
        const auto steps = run.waitForDataWrites(cursor, 10, stepTimeoutMs);
        QCOMPARE(steps.size(), std::size_t(10));
        QVERIFY2(isRunningShadow(steps[0].value), qPrintable(QString::number(steps[0].value)));
        QCOMPARE(stepsProblem(steps, runningShadowBackward, 7, 20), QString());
        QCOMPARE(run.terminate(), QString());
    }
};

QTEST_GUILESS_MAIN(TestE2eSettings)
#include "tst_e2e_settings.moc"
