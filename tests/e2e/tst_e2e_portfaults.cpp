// The built program when its port goes wrong: the simulated port's file cut
// short under it, a second copy of the program wanting the same port, a real
// port that its driver installer would set up. It plays on or goes on without
// port access, says so in the operator's language, and closes cleanly.

#include "tests/e2e/lumorarun.h"
#include "tests/e2e/showcheck.h"
#include "tests/support/fakesystem.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

    void installerNamedOnceInTheProgramsLanguage_data()
    {
        QTest::addColumn<QString>("language");  // stored under Language, "" for none
        QTest::addColumn<QString>("locale");    // LANG
        QTest::addColumn<QString>("line");      // the program's own line on standard error

        const QString russian = QStringLiteral("Lumora: доступ к параллельному порту настраивает «Файл → Установить "
                                               "драйвер»");
        const QString english = QStringLiteral("Lumora: “File → Install driver…” sets up access to the parallel port");
        QTest::newRow("English chosen, Russian locale") << "en" << "ru_RU.UTF-8" << english;
        QTest::newRow("Russian chosen, English locale") << "ru" << "en_US.UTF-8" << russian;
        QTest::newRow("nothing chosen, English locale") << "" << "en_US.UTF-8" << english;
        QTest::newRow("nothing chosen, C locale") << "" << "C" << russian;
    }

    // The kernel knows a parallel port that has no node (ppdev is not loaded):
    // the library says what is wrong and the fix by hand, in English, for any
    // program; Lumora adds its menu entry that makes the fix, once, in its own
    // language. Neither says what the other said.
    void installerNamedOnceInTheProgramsLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, locale);
        QFETCH(QString, line);

        FakeSystem system;
        QVERIFY(system.make());
        QVERIFY(system.addKernelPort(QString()));
        LumoraRun run;
        QCOMPARE(run.setUpError(), QString());
        if (!language.isEmpty())
            QVERIFY(run.prepareSettings({{QStringLiteral("Language"), language}}));
        const QProcessEnvironment fake = system.environment();
        for (const char *name : {"DLPORTIO_TEST_DEV_DIR", "DLPORTIO_TEST_PROC_DIR", "DLPORTIO_TEST_SYS_DIR"})
            run.setEnvironment(QString::fromLatin1(name), fake.value(QString::fromLatin1(name)));
        // The library's own choice (an empty DLPORTIO_PORT counts as unset).
        run.setEnvironment(QStringLiteral("DLPORTIO_PORT"), QString());
        run.setEnvironment(QStringLiteral("LANG"), locale);
        for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            run.setEnvironment(QString::fromLatin1(name), QString());
        run.captureErrors();
        QCOMPARE(run.start(), QString());

        const auto lines = [&run](const QString &prefix) {
            return QString::fromUtf8(run.errorOutput()).split('\n').filter(QRegularExpression('^' + prefix));
        };
        QVERIFY2(LumoraRun::waitUntil([&] { return !lines("Lumora: ").isEmpty(); }, 10000),
                 run.errorOutput().constData());
        QCOMPARE(run.terminate(), QString());

        QCOMPARE(lines("Lumora: "), QStringList{line});
        const QStringList library = lines("DLPortIO: ");
        QCOMPARE(library.size(), 1);
        for (const QString &word : {QString("/parport0"), QString("sudo modprobe ppdev"),
                                    QString("Playing the simulated port")})
            QVERIFY2(library.first().contains(word), qPrintable(library.first()));
        // Each fact once: the fix by hand in the library's line, the menu
        // entry in the program's.
        const QString said = lines("(DLPortIO|Lumora): ").join('\n');
        QCOMPARE(said.count("modprobe"), 1);
        QCOMPARE(said.count(QRegularExpression("Install driver|Установить драйвер")), 1);
        QCOMPARE(said.contains(QRegularExpression("[\\x{0400}-\\x{04FF}]")), line.contains("Файл"));
    }
};

QTEST_GUILESS_MAIN(TestE2ePortFaults)
#include "tst_e2e_portfaults.moc"
