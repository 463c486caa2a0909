// Soak of the built lumora program, offscreen on a simulated port, played
// only through its front panel: random key presses (taps and long presses, and
// two keys at once) for the soak's duration. The program's GUI thread runs its
// window, the 20 ms refresh and the close path; nothing clicks the window,
// which an offscreen program cannot be given from outside (tst_soak_window
// does that in-process). Shows: the engine never stops ticking (indicator
// writes) or stepping (data writes), the process's resident memory does not
// grow after the warm-up, and SIGTERM still ends it cleanly with exit code 0
// and the settings saved.

#include "tests/support/programrun.h"
#include "tests/soak/soakwatch.h"
#include "tests/support/savedkeys.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTest>
#include <QThread>

namespace {

constexpr int pollIntervalMs = 20;
// Ticks are 10 ms; a loaded 2-core machine may hold a thread back for a while,
// an engine that stopped ticking never writes again.
constexpr double longestTickGapMs = 1000;
constexpr double stepGapSlackMs = 1500;

} // namespace

class SoakProgramTest : public QObject
{
    Q_OBJECT

private slots:
    void playsOnUnderRandomKeyPresses();
};

void SoakProgramTest::playsOnUnderRandomKeyPresses()
{
    const QString program = QStringLiteral(LUMORA_PROGRAM);
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program + " is not built"));
    ProgramRun run(ProgramRun::Output::ErrorsOnly);
    QCOMPARE(run.setUpError(), QString());
    // The maximum random delay as low as the window lets it be, which keeps
    // the longest step that a random change can draw short.
    QVERIFY(run.prepareSettings({{QStringLiteral("Delay"), 3}, {QStringLiteral("Maximum Random Delay"), 0}}));
    std::uint64_t cursor = run.port().writeCount();
    QCOMPARE(run.start(program), QString());

    const int seconds = soakSeconds();
    QRandomGenerator random = soakRandom("random key presses", seconds);
    PortActivity activity;
    MemoryTrend memory(run.processId(), soakWarmUpMs(seconds));
    QElapsedTimer elapsed;
    elapsed.start();
    int presses = 0;
    // Watches the port and the memory for ms, with the status lines as they are.
    auto watch = [&](int ms) {
        QElapsedTimer span;
        span.start();
        while (span.elapsed() < ms) {
            QThread::msleep(pollIntervalMs);
            activity.take(run.port().readWrites(cursor));
            activity.extendTo(dlportio::monotonicNowNs());
            memory.poll(elapsed.elapsed());
        }
    };
    while (elapsed.elapsed() < seconds * 1000LL && run.isRunning()) {
        run.port().setStatus(randomKeyStatus(random));
        watch(randomHoldMs(random));
        run.port().setStatus(dlportio::statusNoKey);
        watch(20 + random.bounded(400));
        ++presses;
    }
    QVERIFY2(run.isRunning(), "the program ended during the soak");
    qInfo("%d presses; %llu data writes; longest silence: %.1f ms between ticks, %.1f ms between data writes",
          presses, static_cast<unsigned long long>(activity.dataWrites()), activity.longestTickGapMs(),
          activity.longestDataGapMs());
    qInfo("memory: %s", qPrintable(memory.summary()));

    QCOMPARE(activity.lostWrites(), std::uint64_t(0));
    QVERIFY2(activity.longestTickGapMs() < longestTickGapMs, "the engine stopped ticking for a while");
    QVERIFY2(memory.growthKb() <= allowedRssGrowthKb(), qPrintable(memory.summary()));

    QCOMPARE(run.terminate(), QString());
    // The close path ran: auto-save wrote every key. Read through a copy, as
    // this process opened the file itself before the start.
    const QString copy = run.settingsFile() + QStringLiteral(".copy");
    QVERIFY(QFile::copy(run.settingsFile(), copy));
    const QSettings saved(copy, QSettings::IniFormat);
    QCOMPARE(saved.allKeys().size(), savedSettingsKeyCount);

    // The random delay's upper bound did not change during the run: nothing touched the window.
    const int maxRandomDelay = saved.value(QStringLiteral("Maximum Random Delay")).toInt();
    qInfo("maximum random delay %d ticks", maxRandomDelay);
    QVERIFY2(activity.longestDataGapMs() < longestStepMs(maxRandomDelay) + stepGapSlackMs,
             "the engine stopped stepping for a while");
}

QTEST_GUILESS_MAIN(SoakProgramTest)
#include "tst_soak_program.moc"
