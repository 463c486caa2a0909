// The built program when its simulated port goes wrong: the port's file cut
// short under it, a second copy of the program wanting the same port. It
// plays on or goes on without port access, and closes cleanly either way.

#include "tests/e2e/lumorarun.h"
#include "tests/e2e/showcheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

namespace {

// At the default delay of 22 a step comes every 230 ms.
constexpr int stepTimeoutMs = 5000;

} // namespace

class TestE2ePortFaults : public QObject
{
    Q_OBJECT

private slots:
    void fileCutShortUnderTheProgram()
    {
        LumoraRun run;
        QCOMPARE(run.setUpError(), QString());
        std::uint64_t cursor = run.cursor();
        QCOMPARE(run.start(), QString());
        QCOMPARE(run.waitForDataWrites(cursor, 2, 2 * stepTimeoutMs).size(), std::size_t(2));

        const QString file = run.portSetting().mid(4);
        QCOMPARE(truncate(QFile::encodeName(file).constData(), 0), 0);
        // A few steps' time: each step writes to pages that are gone.
        QVERIFY2(!run.endsWithin(1500), "the program ended when its port's file was cut short");
        QCOMPARE(QFileInfo(file).size(), 0);  // nothing wrote it back
        QCOMPARE(run.terminate(), QString());
        QVERIFY(QFileInfo::exists(run.settingsFile()));
    }

    void secondProgramOnTheSamePortIsRefused()
    {
        LumoraRun first;
        LumoraRun second;
        QCOMPARE(first.setUpError(), QString());
        QCOMPARE(second.setUpError(), QString());
        std::uint64_t cursor = first.cursor();
        QCOMPARE(first.start(), QString());
        QCOMPARE(first.waitForDataWrites(cursor, 1, 2 * stepTimeoutMs).size(), std::size_t(1));

        QCOMPARE(second.start(QString(), first.portSetting()), QString());
        // Only the first plays: one running light at its own pace, not two
        // interleaved.
        const auto steps = first.waitForDataWrites(cursor, 8, 4 * stepTimeoutMs);
        QCOMPARE(steps.size(), std::size_t(8));
        QCOMPARE(stepsProblem(steps, runningLightForward, 200, 300), QString());
        QVERIFY(!second.endsWithin(0));

        // Both close at once, neither held by its port.
        QElapsedTimer closing;
        closing.start();
        QCOMPARE(second.terminate(), QString());
        QCOMPARE(first.terminate(), QString());
        QVERIFY2(closing.elapsed() < 10000, qPrintable(QString("closing took %1 ms").arg(closing.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestE2ePortFaults)
#include "tst_e2e_portfaults.moc"
