// One running program per settings file: a second start with the same
// settings leaves the running one alone, says so on standard output and ends
// with 0; one that cannot reach the running program (another runtime
// directory) says so on standard error and ends with 1; a start with other
// settings runs beside it; a program killed outright (its lock and socket left
// behind) does not keep the next start away.

#include "tests/e2e/lumorarun.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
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

// A start of the program in this environment. Waits for it to end.
Ended startWith(const QProcessEnvironment &environment)
{
    QProcess second;
    second.setProcessEnvironment(environment);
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

// A start in the environment of run: its settings, its runtime directory, its port.
Ended startAgain(LumoraRun &run)
{
    return startWith(run.environment());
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

    // The same settings file seen another way: the lock beside the file
    // decides, wherever the second start looks for the running program.
    void secondStartSeenAnotherWayDoesNotRunBeside_data()
    {
        QTest::addColumn<bool>("otherRuntimeDirectory");  // as over ssh, su, or without XDG_RUNTIME_DIR
        QTest::addColumn<bool>("throughSymlink");         // XDG_CONFIG_HOME a symlink to the first one's folder
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");  // on standard output for 0, on standard error for 1

        const QString broughtToFront = QStringLiteral("its window was brought to the front");
        const QString doesNotAnswer = QStringLiteral("but does not answer");
        QTest::newRow("another runtime directory") << true << false << 1 << doesNotAnswer;
        QTest::newRow("symlinked config folder") << false << true << 0 << broughtToFront;
        QTest::newRow("both") << true << true << 1 << doesNotAnswer;
    }

    void secondStartSeenAnotherWayDoesNotRunBeside()
    {
        QFETCH(bool, otherRuntimeDirectory);
        QFETCH(bool, throughSymlink);
        QFETCH(int, exitCode);
        QFETCH(QString, said);

        LumoraRun run;
        QCOMPARE(run.setUpError(), QString());
        // The first start finds no settings folder and makes it.
        QCOMPARE(run.start(), QString());

        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        QProcessEnvironment environment = run.environment();
        if (otherRuntimeDirectory)
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), elsewhere.path());
        if (throughSymlink) {
            const QString link = elsewhere.filePath(QStringLiteral("config-link"));
            QVERIFY(QFile::link(run.directory() + QStringLiteral("/config"), link));
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), link);
        }

        const Ended second = startWith(environment);
        QCOMPARE(second.exitCode, exitCode);
        const QByteArray output = exitCode == 0 ? second.output : second.errors;
        QVERIFY2(output.contains(said.toUtf8()), output.constData());
        QCOMPARE(output.count('\n'), 1);

        // The first program plays on, and no other copy saves over its settings.
        QVERIFY(run.isRunning());
        std::uint64_t cursor = run.cursor();
        QCOMPARE(run.waitForDataWrites(cursor, 2, stepTimeoutMs).size(), std::size_t(2));
        QCOMPARE(run.terminate(), QString());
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
