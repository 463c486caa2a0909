// Without the driver library, or with the library and a port device that does
// not exist, the program still comes up and closes cleanly on SIGTERM, saving
// its settings on the way.

#include "tests/e2e/lumorarun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTest>

namespace {

constexpr const char *missingDevice = "/dev/parport7";
// A held effect key switches random effect on at its 130th tick. The engine
// thread sleeps once a tick and seldom otherwise (about 1.3 wake-ups a tick,
// measured): 400 of its wake-ups are surely more than 130 ticks.
constexpr long engineWakeUpsPastAHold = 400;
constexpr int engineTimeoutMs = 30000;

// The engine thread (a QThread named after its class, LptPort).
constexpr const char *engineThread = "LptPort";

// A second start with the same settings, which the running program answers
// from its event loop: once that has answered, the program is past every step
// of its start, the engine's start included. Empty, or what went wrong.
QString answeredASecondStart(LumoraRun &run, const QString &program, const QString &portSetting)
{
    QProcess second;
    second.setProcessEnvironment(run.environment(portSetting));
    second.start(program, QStringList());
    if (!second.waitForFinished(engineTimeoutMs)) {
        second.kill();
        second.waitForFinished();
        return QStringLiteral("a second start did not end");
    }
    if (second.exitStatus() != QProcess::NormalExit || second.exitCode() != 0)
        return QStringLiteral("a second start ended with %1: %2")
            .arg(second.exitCode())
            .arg(QString::fromLocal8Bit(second.readAllStandardError()));
    return QString();
}

} // namespace

class TestE2eNoDriver : public QObject
{
    Q_OBJECT

private slots:
    void startsAndClosesCleanly_data()
    {
        QTest::addColumn<bool>("programAlone");
        QTest::addColumn<bool>("simulatedPort");
        QTest::newRow("program alone, missing device") << true << false;
        QTest::newRow("program alone, simulated port") << true << true;
        QTest::newRow("library beside it, missing device") << false << false;
    }

    void startsAndClosesCleanly()
    {
        QFETCH(bool, programAlone);
        QFETCH(bool, simulatedPort);
        LumoraRun run;
        QCOMPARE(run.setUpError(), QString());
        QVERIFY2(!QFileInfo::exists(missingDevice), missingDevice);

        QString program = QStringLiteral(LUMORA_PROGRAM);
        if (programAlone) {
            // A directory of its own with nothing but the program.
            const QString aloneDir = run.directory() + QStringLiteral("/alone");
            QVERIFY(QDir().mkpath(aloneDir));
            program = aloneDir + QStringLiteral("/lumora");
            QVERIFY(QFile::copy(QStringLiteral(LUMORA_PROGRAM), program));
        }
        const std::uint64_t writesBefore = run.cursor();
        const QString portSetting = simulatedPort ? run.portSetting() : QString::fromLatin1(missingDevice);
        QCOMPARE(run.start(program, portSetting), QString());
        if (programAlone) {
            // Without the library no engine runs, so nothing reads a key.
            QCOMPARE(answeredASecondStart(run, program, portSetting), QString());
            QCOMPARE(namedThreadWakeUps(run.processId(), engineThread), -1L);
        } else {
            // Long enough for a held effect key to toggle random effect: a
            // port that cannot be reached must not read as a key held down.
            QVERIFY2(LumoraRun::waitUntil([&] {
                         return namedThreadWakeUps(run.processId(), engineThread) >= engineWakeUpsPastAHold;
                     }, engineTimeoutMs),
                     qPrintable(QStringLiteral("the engine thread woke %1 times")
                                    .arg(namedThreadWakeUps(run.processId(), engineThread))));
        }
        QVERIFY(run.isRunning());
        // Without the library nothing at all reaches the port.
        if (simulatedPort)
            QCOMPARE(run.cursor(), writesBefore);
        QCOMPARE(run.terminate(), QString());
        QVERIFY2(QFileInfo::exists(run.settingsFile()), qPrintable(run.settingsFile()));
        const QSettings saved(run.settingsFile(), QSettings::IniFormat);
        QCOMPARE(saved.value("Effect").toInt(), 0);
        QCOMPARE(saved.value("Random Effect").toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestE2eNoDriver)
#include "tst_e2e_nodriver.moc"
