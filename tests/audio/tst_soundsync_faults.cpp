// Sound sync faults in the built program: an unreadable sound file and a
// missing sound server leave a note, switch sound sync off, and the program
// plays on (the clock generator keeps stepping) and ends cleanly.

#include "tests/support/programrun.h"

#include <QFile>
#include <QTest>

namespace {

// At the default delay a step comes every 230 ms.
constexpr int stepsTimeoutMs = 5000;

int dataWrites(dlportio::SimPort &port, std::uint64_t &cursor)
{
    int count = 0;
    for (const dlportio::RegisterWrite &write : port.readWrites(cursor).writes)
        count += write.address == dlportio::dataAddress ? 1 : 0;
    return count;
}

} // namespace

class TestSoundSyncFaults : public QObject
{
    Q_OBJECT

private slots:
    void faultSwitchesSoundSyncOffAndThePlayGoesOn_data()
    {
        QTest::addColumn<QString>("file");         // --audio-file, relative to the run's directory
        QTest::addColumn<QString>("fileContent");  // written there first, unless empty
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << "gone.wav" << QString() << QVariantMap() << "no such file";
        QTest::newRow("not a sound file") << "text.wav" << "this is no sound" << QVariantMap() << "sound sync off";
        QTest::newRow("a directory") << "config" << QString() << QVariantMap() << "not a regular file";
        QTest::newRow("no sound server, monitor input")
            << QString() << QString()
            << QVariantMap{{"Sound Sync", 1}, {"Sound Sync Input", "monitor:nothing.monitor"}} << "no sound server";
        QTest::newRow("no sound server, default input")
            << QString() << QString() << QVariantMap{{"Sound Sync", 1}} << "no sound server";
    }

    void faultSwitchesSoundSyncOffAndThePlayGoesOn()
    {
        QFETCH(QString, file);
        QFETCH(QString, fileContent);
        QFETCH(QVariantMap, settings);
        QFETCH(QString, message);
        // Nothing answers here: a server address that does not exist.
        qputenv("PULSE_SERVER", "unix:/nonexistent/lumora-test/native");

        ProgramRun run(ProgramRun::Output::ErrorsOnly);
        QCOMPARE(run.setUpError(), QString());
        if (!fileContent.isEmpty()) {
            QFile out(run.directory() + QStringLiteral("/") + file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(fileContent.toUtf8());
        }
        if (!file.isEmpty())
            run.setArguments({QStringLiteral("--audio-file"), run.directory() + QStringLiteral("/") + file});
        QVERIFY(run.prepareSettings(settings));
        run.captureErrors();
        std::uint64_t cursor = run.port().writeCount();
        QCOMPARE(run.start(QStringLiteral(LUMORA_PROGRAM)), QString());

        QVERIFY2(waitUntil([&] { return run.errorOutput().contains(message.toUtf8()); }, stepsTimeoutMs),
                 run.errorOutput().constData());
        QVERIFY(run.errorOutput().contains("sound sync off"));
        int steps = 0;
        QVERIFY(waitUntil([&] {
            steps += dataWrites(run.port(), cursor);
            return steps >= 3;
        }, stepsTimeoutMs));
        QCOMPARE(run.terminate(), QString());
    }
};

QTEST_GUILESS_MAIN(TestSoundSyncFaults)
#include "tst_soundsync_faults.moc"
