// Without the driver library, or with the library and a port device that does
// not exist, the program still comes up and closes cleanly on SIGTERM, saving
// its settings on the way.

#include "tests/e2e/lumorarun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <QThread>

namespace {

constexpr const char *missingDevice = "/dev/parport7";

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
        QCOMPARE(run.start(program, simulatedPort ? run.portSetting() : QString::fromLatin1(missingDevice)),
                 QString());
        // Long enough for a held effect key to toggle random effect (130 ticks):
        // a port that cannot be reached must not read as a key held down.
        QThread::msleep(1600);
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
