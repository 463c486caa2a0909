// SIGTERM closes the program the ordinary way: it exits with 0 and auto-save
// has written all eighteen settings with the values that the keys gave; a
// second start plays on from them. SIGINT and SIGHUP (the terminal closed) do
// the same; a change is saved about a second after it is made, so a program
// killed outright keeps it; and a save that fails at the close is told on
// standard error and in the exit status.

#include "tests/e2e/lumorarun.h"
#include "tests/e2e/showcheck.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <csignal>

namespace {

constexpr int stepTimeoutMs = 5000;
// Long enough for the engine to see the key and then see it let go (10 ms ticks).
constexpr int pressMs = 100;
// The change is saved about a second after it is made.
constexpr int changeSavedWithinMs = 2000;

// The stored effect as a fresh read of the file finds it (-1 when absent).
int storedEffect(const QString &settingsFile)
{
    return QSettings(settingsFile, QSettings::IniFormat).value("Effect", -1).toInt();
}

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
                             "Sound Sync", "Sound Sync Input", "Sound Sync Division", "Sound Sync Source"};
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

    void closingSignalSaves_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP, the terminal closed") << int(SIGHUP);
    }

    void closingSignalSaves()
    {
        QFETCH(int, signalNumber);
        LumoraRun run;
        QCOMPARE(run.setUpError(), QString());
        QVERIFY(run.prepareSettings({{"Auto Save Settings", true}}));
        std::uint64_t cursor = run.cursor();
        QCOMPARE(run.start(), QString());
        QCOMPARE(run.waitForDataWrites(cursor, 1, stepTimeoutMs).size(), std::size_t(1));
        run.holdKey(dlportio::statusWithKeyHeld(dlportio::FrontPanelKey::Effect), pressMs);
        QThread::msleep(pressMs);
        QCOMPARE(run.endWith(signalNumber), QString());
        QCOMPARE(storedEffect(run.settingsFile()), 1);
    }

    // Killed outright a while after a change (a crash, a lost display, a
    // power cut): the change was saved meanwhile, and the next start plays it.
    void changeSurvivesAKill()
    {
        LumoraRun run;
        QCOMPARE(run.setUpError(), QString());
        std::uint64_t cursor = run.cursor();
        QCOMPARE(run.start(), QString());
        QCOMPARE(run.waitForDataWrites(cursor, 1, stepTimeoutMs).size(), std::size_t(1));
        run.holdKey(dlportio::statusWithKeyHeld(dlportio::FrontPanelKey::Effect), pressMs);
        QVERIFY2(LumoraRun::waitUntil([&] { return storedEffect(run.settingsFile()) == 1; }, changeSavedWithinMs),
                 "the change was not saved in time");
        QVERIFY(run.signalAndWait(SIGKILL));
        QCOMPARE(storedEffect(run.settingsFile()), 1);

        cursor = run.cursor();
        QCOMPARE(run.start(), QString());
        const auto steps = run.waitForDataWrites(cursor, 3, stepTimeoutMs);
        QCOMPARE(steps.size(), std::size_t(3));
        QVERIFY2(isRunningShadow(steps[2].value), qPrintable(QString::number(steps[2].value)));
        QCOMPARE(run.terminate(), QString());
    }

    // Nobody reads the status bar of a closing window.
    void failedSaveAtCloseIsTold()
    {
        LumoraRun run(ProgramRun::Output::Captured);
        QCOMPARE(run.setUpError(), QString());
        // A directory where the file belongs: no save can succeed, even as root.
        QVERIFY(QDir().mkpath(run.settingsFile()));
        QCOMPARE(run.start(), QString());
        QVERIFY(run.signalAndWait(SIGTERM));
        QCOMPARE(run.exitCode(), 1);
        QStringList told = QString::fromUtf8(run.standardError()).split(QLatin1Char('\n'));
        told = told.filter(QStringLiteral("settings"));
        QCOMPARE(told, QStringList{QStringLiteral("Lumora: could not save the settings to %1: it is a directory")
                                       .arg(run.settingsFile())});
    }
};

QTEST_GUILESS_MAIN(TestE2eSettings)
#include "tst_e2e_settings.moc"
