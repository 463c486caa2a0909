// The built program's command line: --help and --version answer without any
// display, an unknown option is refused with the usage, and --minimized starts
// a program that plays and closes as usual.

#include "tests/e2e/lumorarun.h"

#include <QSettings>
#include <QTest>

class TestE2eCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void unknownOptionIsRefused();
    void minimizedStartPlays();
};

void TestE2eCommandLine::answersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("out");  // a regular expression for all of standard output

    const QString version = QStringLiteral("^lumora " LUMORA_PROJECT_VERSION "\\n$");
    QTest::newRow("--version") << QStringList{"--version"} << version;
    QTest::newRow("-v") << QStringList{"-v"} << version;
    QTest::newRow("--help") << QStringList{"--help"}
                            << "(?s)^Usage: \\S*lumora \\[options\\]\\n.*--version.*--minimized";
    QTest::newRow("--minimized --help") << QStringList{"--minimized", "--help"} << "(?s)^Usage: .*--minimized";
}

void TestE2eCommandLine::answersWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, out);
    const ProgramAnswer answer = runWithoutDisplay(QStringLiteral(LUMORA_PROGRAM), arguments);
    QCOMPARE(answer.exitCode, 0);
    QVERIFY2(QRegularExpression(out).match(answer.out).hasMatch(), qPrintable(answer.out));
    QCOMPARE(answer.err, QString());
}

// Qt's own options (-platform, -style, ...) are known only once the GUI is up,
// so an unknown option is told apart with a display (here offscreen).
void TestE2eCommandLine::unknownOptionIsRefused()
{
    const ProgramAnswer answer = runWithoutDisplay(QStringLiteral(LUMORA_PROGRAM),
                                                   {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                                    QStringLiteral("--minimise")});
    QCOMPARE(answer.exitCode, 2);
    QCOMPARE(answer.out, QString());
    QVERIFY2(answer.err.contains(QStringLiteral("minimise")) && answer.err.contains(QStringLiteral("Usage:")),
             qPrintable(answer.err));
}

void TestE2eCommandLine::minimizedStartPlays()
{
    LumoraRun run;
    QCOMPARE(run.setUpError(), QString());
    QVERIFY(run.prepareSettings({{QStringLiteral("Enable Toolbar"), false}}));
    std::uint64_t cursor = run.cursor();
    QCOMPARE(run.start(QString(), QString(), {QStringLiteral("--minimized")}), QString());
    QCOMPARE(int(run.waitForDataWrites(cursor, 3, 5000).size()), 3);
    QCOMPARE(run.terminate(), QString());
    // The mini display was shown for this start, and the saved settings say so.
    const QSettings saved(run.settingsFile(), QSettings::IniFormat);
    QCOMPARE(saved.value(QStringLiteral("Enable Toolbar")).toBool(), true);
}

QTEST_GUILESS_MAIN(TestE2eCommandLine)
#include "tst_e2e_commandline.moc"
