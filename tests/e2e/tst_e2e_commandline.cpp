// The built program's command line: --help and --version answer without any
// display, an unknown option is refused with the usage, and --minimized starts
// a program that plays and closes as usual. The help of the three programs
// (lumora, lumora-panel, lumora-port) and their word on a wrong argument speak
// the terminal's language, whatever the window's stored choice.

#include "tests/e2e/lumorarun.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestE2eCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void unknownOptionIsRefused();
    void minimizedStartPlays();
    void helpSpeaksTheTerminalsLanguage_data();
    void helpSpeaksTheTerminalsLanguage();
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

void TestE2eCommandLine::helpSpeaksTheTerminalsLanguage_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("locale");  // NAME=VALUE of LC_ALL, LC_MESSAGES, LANG; the others unset
    QTest::addColumn<QString>("stored");      // the window's stored language
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("start");       // how what it prints starts

    const QString lumora = QStringLiteral(LUMORA_PROGRAM);
    const QString panel = QStringLiteral(LUMORA_PANEL);
    const QString port = QStringLiteral(LUMORA_PORT);
    const QStringList russian{"LC_ALL=ru_RU.UTF-8"};
    const QStringList c{"LC_ALL=C.UTF-8"};
    const QStringList help{"--help"};
    QTest::newRow("lumora, Russian terminal") << lumora << help << russian << "en" << 0 << "Использование: ";
    QTest::newRow("lumora, C locale") << lumora << help << c << "ru" << 0 << "Usage: ";
    QTest::newRow("lumora-panel, Russian terminal") << panel << help << russian << "en" << 0
                                                    << "использование: lumora-panel";
    QTest::newRow("lumora-panel, C locale") << panel << help << c << "ru" << 0 << "usage: lumora-panel";
    QTest::newRow("lumora-port, Russian terminal") << port << help << russian << "en" << 0
                                                   << "использование: lumora-port";
    QTest::newRow("lumora-port, C locale") << port << help << c << "ru" << 0 << "usage: lumora-port";
    // The first of LC_ALL, LC_MESSAGES and LANG that is set decides.
    QTest::newRow("lumora-port, LC_MESSAGES over LANG")
        << port << help << QStringList{"LC_MESSAGES=ru_RU.UTF-8", "LANG=en_US.UTF-8"} << "en" << 0
        << "использование: lumora-port";
    QTest::newRow("lumora-panel, LANG alone") << panel << help << QStringList{"LANG=ru_RU.UTF-8"} << "en" << 0
                                              << "использование: lumora-panel";
    QTest::newRow("lumora-panel, a German terminal") << panel << help << QStringList{"LANG=de_DE.UTF-8"} << "ru" << 0
                                                     << "usage: lumora-panel";
    // A wrong argument: the word on it, then the usage.
    QTest::newRow("lumora, unknown option, Russian") << lumora << QStringList{"-platform", "offscreen", "--bogus"}
                                                     << russian << "en" << 2 << "Неизвестный параметр «bogus».";
    QTest::newRow("lumora-panel, unknown argument, Russian") << panel << QStringList{"--bogus"} << russian << "en" << 2
                                                             << "lumora-panel: непонятный аргумент \"--bogus\"";
    QTest::newRow("lumora-panel, unknown argument, C locale") << panel << QStringList{"--bogus"} << c << "ru" << 2
                                                              << "lumora-panel: unknown argument \"--bogus\"";
    QTest::newRow("lumora-port, unknown command, Russian") << port << QStringList{"bogus"} << russian << "en" << 2
                                                           << "lumora-port: ";
}

void TestE2eCommandLine::helpSpeaksTheTerminalsLanguage()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, locale);
    QFETCH(QString, stored);
    QFETCH(int, exitCode);
    QFETCH(QString, start);

    QTemporaryDir config;
    QVERIFY(config.isValid());
    {
        QSettings settings(config.filePath("Tarsk Inc./Lumora.conf"), QSettings::IniFormat);
        settings.setValue("Language", stored);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    for (const QString &setting : locale)
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), config.path());
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(program, arguments);
    QVERIFY2(run.waitForFinished(10000), qPrintable(program + " did not end"));
    QCOMPARE(run.exitCode(), exitCode);
    const QString printed = QString::fromUtf8(exitCode == 0 ? run.readAllStandardOutput() : run.readAllStandardError());
    QVERIFY2(printed.startsWith(start), qPrintable(printed));
    // The usage follows a wrong argument, in the same language.
    const bool inRussian = locale.join(QLatin1Char(' ')).contains(QLatin1String("ru_RU"));
    if (exitCode != 0) {
        const QString usage = inRussian ? QStringLiteral("Использование: |использование: ")
                                        : QStringLiteral("Usage: |usage: ");
        QVERIFY2(QRegularExpression(QStringLiteral("\\n(%1)").arg(usage)).match(printed).hasMatch(), qPrintable(printed));
    }
}

QTEST_GUILESS_MAIN(TestE2eCommandLine)
#include "tst_e2e_commandline.moc"
