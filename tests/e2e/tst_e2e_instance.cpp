// One running program per settings file: a second start with the same
// settings leaves the running one alone, says so on standard output and ends
// with 0; a start with other settings runs beside it; a program killed outright
// (its lock and socket left behind) does not keep the next start away.

#include "tests/e2e/lumorarun.h"

#include <QProcess>
#include <QSettings>
#include <QTest>

#include <csignal>

namespace {

constexpr int secondStartTimeoutMs = 30000;
constexpr int stepTimeoutMs = 5000;

struct Ended
{
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// A start of the program in the environment of run: its settings, its runtime
// directory, its port. Waits for it to end.
Ended startAgain(LumoraRun &run)
{
    QProcess second;
    second.setProcessEnvironment(run.environment());
    second.start(QStringLiteral(LUMORA_PROGRAM), QStringList());
    Ended ended;
    if (!second.waitForFinished(secondStartTimeoutMs)) {
        second.kill();
        second.waitForFinished();
        ended.errors = "did not end";
        return ended;
    }
    ended.exitCode = second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    ended.output = second.readAllStandardOutput();
    ended.errors = second.readAllStandardError();
    return ended;
}

} // namespace

class TestE2eInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondStartWithTheSameSettingsEnds()
    {
        LumoraRun run;
        QCOMPARE(run.setUpError(), QString());
        QVERIFY(run.prepareSettings({{"Delay", 40}}));
        QCOMPARE(run.start(), QString());

        const Ended second = startAgain(run);
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.output, QStringLiteral("Lumora is already running with the settings %1; its window was "
                                               "brought to the front.\n")
                                    .arg(run.settingsFile())
                                    .toUtf8());
        QVERIFY(run.isRunning());
        // The first program still plays, and its settings are its own.
        std::uint64_t cursor = run.cursor();
        QCOMPARE(run.waitForDataWrites(cursor, 2, stepTimeoutMs).size(), std::size_t(2));
        QCOMPARE(run.terminate(), QString());
        QCOMPARE(QSettings(run.settingsFile(), QSettings::IniFormat).value("Delay").toInt(), 40);
    }

    // Other settings (another XDG_CONFIG_HOME) in the same runtime directory.
    void otherSettingsRunBesideIt()
    {
        LumoraRun first;
        LumoraRun other;
        QCOMPARE(first.setUpError(), QString());
        QCOMPARE(other.setUpError(), QString());
        other.shareRuntimeDirectoryOf(first);
        QCOMPARE(first.start(), QString());
        QCOMPARE(other.start(), QString());
        QVERIFY(first.isRunning());
        QVERIFY(other.isRunning());
        QCOMPARE(other.terminate(), QString());
        QCOMPARE(first.terminate(), QString());
    }

    void killedProgramDoesNotKeepTheNextAway()
    {
        LumoraRun run;
        QCOMPARE(run.setUpError(), QString());
        QCOMPARE(run.start(), QString());
        QVERIFY(run.signalAndWait(SIGKILL));
        std::uint64_t cursor = run.cursor();
        QCOMPARE(run.start(), QString());
        QCOMPARE(run.waitForDataWrites(cursor, 2, stepTimeoutMs).size(), std::size_t(2));
        // And this one answers a second start in its turn.
        QCOMPARE(startAgain(run).exitCode, 0);
        QCOMPARE(run.terminate(), QString());
    }
};

QTEST_GUILESS_MAIN(TestE2eInstance)
#include "tst_e2e_instance.moc"
