// The program's own options as the command line gives them.

#include "app/commandline.h"

#include <QTest>

Q_DECLARE_METATYPE(ParsedCommandLine::Action)

class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void optionsAreRead_data();
    void optionsAreRead();
};

void CommandLineTest::optionsAreRead_data()
{
    using Action = ParsedCommandLine::Action;
    QTest::addColumn<QStringList>("arguments");  // after the program's name
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("startMinimized");
    QTest::addColumn<QString>("errorNames");  // what the error text must name

    QTest::newRow("nothing") << QStringList{} << Action::Run << false << QString();
    QTest::newRow("--minimized") << QStringList{"--minimized"} << Action::Run << true << QString();
    QTest::newRow("--help") << QStringList{"--help"} << Action::ShowHelp << false << QString();
    QTest::newRow("-h with --minimized") << QStringList{"--minimized", "-h"} << Action::ShowHelp << true << QString();
    QTest::newRow("--help-all") << QStringList{"--help-all"} << Action::ShowHelp << false << QString();
    QTest::newRow("--version") << QStringList{"--version"} << Action::ShowVersion << false << QString();
    QTest::newRow("unknown option") << QStringList{"--minimised"} << Action::Fail << false << "minimised";
    QTest::newRow("value given to a switch") << QStringList{"--minimized=yes"} << Action::Fail << false
                                             << "minimized";
}

void CommandLineTest::optionsAreRead()
{
    QFETCH(QStringList, arguments);
    QFETCH(ParsedCommandLine::Action, action);
    QFETCH(bool, startMinimized);
    QFETCH(QString, errorNames);

    const ParsedCommandLine parsed = readCommandLine(QStringList{"lumora"} + arguments);
    QCOMPARE(parsed.action, action);
    QCOMPARE(parsed.options.startMinimized, startMinimized);
    if (errorNames.isEmpty())
        QCOMPARE(parsed.errorText, QString());
    else
        QVERIFY2(parsed.errorText.contains(errorNames), qPrintable(parsed.errorText));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
