// The program's own options as the command line gives them.

#include "app/argumentbytes.h"
#include "app/commandline.h"

#include <QTest>

Q_DECLARE_METATYPE(ParsedCommandLine::Action)

class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void optionsAreRead_data();
    void optionsAreRead();
    void audioFileKeepsItsBytes_data();
    void audioFileKeepsItsBytes();
    void remoteIsRead_data();
    void remoteIsRead();
};

void CommandLineTest::optionsAreRead_data()
{
    using Action = ParsedCommandLine::Action;
    QTest::addColumn<QStringList>("arguments");  // after the program's name
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("startMinimized");
    QTest::addColumn<QString>("errorNames");  // what the error text must name
    QTest::addColumn<bool>("link");

    QTest::newRow("nothing") << QStringList{} << Action::Run << false << QString() << false;
    QTest::newRow("--minimized") << QStringList{"--minimized"} << Action::Run << true << QString() << false;
    QTest::newRow("--help") << QStringList{"--help"} << Action::ShowHelp << false << QString() << false;
    QTest::newRow("-h with --minimized") << QStringList{"--minimized", "-h"} << Action::ShowHelp << true << QString() << false;
    QTest::newRow("--help-all") << QStringList{"--help-all"} << Action::ShowHelp << false << QString() << false;
    QTest::newRow("--version") << QStringList{"--version"} << Action::ShowVersion << false << QString() << false;
    QTest::newRow("unknown option") << QStringList{"--minimised"} << Action::Fail << false << "minimised" << false;
    QTest::newRow("value given to a switch") << QStringList{"--minimized=yes"} << Action::Fail << false
                                             << "minimized" << false;
    QTest::newRow("--link") << QStringList{"--link"} << Action::Run << false << QString() << true;
    QTest::newRow("--link with --audio-file") << QStringList{"--link", "--audio-file", "song.flac"} << Action::Fail
                                              << false << "--audio-file" << true;
}

void CommandLineTest::optionsAreRead()
{
    QFETCH(QStringList, arguments);
    QFETCH(ParsedCommandLine::Action, action);
    QFETCH(bool, startMinimized);
    QFETCH(QString, errorNames);
    QFETCH(bool, link);

    const ParsedCommandLine parsed = readCommandLine(QStringList{"lumora"} + arguments);
    QCOMPARE(parsed.action, action);
    QCOMPARE(parsed.options.startMinimized, startMinimized);
    QCOMPARE(parsed.options.link, link);
    if (errorNames.isEmpty())
        QCOMPARE(parsed.errorText, QString());
    else
        QVERIFY2(parsed.errorText.contains(errorNames), qPrintable(parsed.errorText));
}

void CommandLineTest::audioFileKeepsItsBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("utf8");  // then it reads as UTF-8 does

    QTest::newRow("ASCII") << QByteArray("song.flac") << true;
    QTest::newRow("Cyrillic") << QByteArray("песня.flac") << true;
    QTest::newRow("four-byte character") << QByteArray("\xf0\x9f\x8e\xb5.wav") << true;
    QTest::newRow("a byte that is not UTF-8") << QByteArray("song\xff.flac") << false;
    QTest::newRow("Latin-1") << QByteArray("caf\xe9 \xe0 deux.wav") << false;
    QTest::newRow("cut short") << QByteArray("a\xd0") << false;
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf.wav") << false;
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80.wav") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80.wav") << false;
    QTest::newRow("lone continuation bytes") << QByteArray("\x80\xbf.wav") << false;
}

// From argv's bytes through the parser back to the same bytes, whichever way
// the value is given.
void CommandLineTest::audioFileKeepsItsBytes()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, utf8);

    QByteArray program("lumora");
    QByteArray option("--audio-file");
    QByteArray value = name;
    QByteArray joined = "--audio-file=" + name;
    char *separate[] = {program.data(), option.data(), value.data()};
    char *together[] = {program.data(), joined.data()};

    const ParsedCommandLine fromSeparate = readCommandLine(argumentTexts(3, separate));
    QCOMPARE(fromSeparate.action, ParsedCommandLine::Action::Run);
    QCOMPARE(fromSeparate.options.audioFile, name);
    const ParsedCommandLine fromTogether = readCommandLine(argumentTexts(2, together));
    QCOMPARE(fromTogether.action, ParsedCommandLine::Action::Run);
    QCOMPARE(fromTogether.options.audioFile, name);
    if (utf8)
        QCOMPARE(textOfArgument(name), QString::fromUtf8(name));
}

void CommandLineTest::remoteIsRead_data()
{
    using Action = ParsedCommandLine::Action;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("startMinimized");

    QTest::newRow("not given") << QStringList{} << Action::Run << false << QString() << 0 << false;
    QTest::newRow("alone") << QStringList{"--remote"} << Action::Run << true << QString() << 0 << false;
    QTest::newRow("alone, never takes the next option")
        << QStringList{"--remote", "--minimized"} << Action::Run << true << QString() << 0 << true;
    QTest::newRow("IPv4 and port") << QStringList{"--remote=192.168.1.20:8471"} << Action::Run << true
                                   << "192.168.1.20" << 8471 << false;
    QTest::newRow("IPv6 in brackets") << QStringList{"--remote=[::1]:9000"} << Action::Run << true << "::1" << 9000
                                      << false;
    QTest::newRow("no port") << QStringList{"--remote=127.0.0.1"} << Action::Fail << true << QString() << 0 << false;
    QTest::newRow("port 0") << QStringList{"--remote=127.0.0.1:0"} << Action::Fail << true << QString() << 0
                            << false;
    QTest::newRow("port too high") << QStringList{"--remote=127.0.0.1:65536"} << Action::Fail << true << QString()
                                   << 0 << false;
    QTest::newRow("a name, not an address") << QStringList{"--remote=example.org:8470"} << Action::Fail << true
                                            << QString() << 0 << false;
}

void CommandLineTest::remoteIsRead()
{
    QFETCH(QStringList, arguments);
    QFETCH(ParsedCommandLine::Action, action);
    QFETCH(bool, remote);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(bool, startMinimized);

    const ParsedCommandLine parsed = readCommandLine(QStringList{"lumora"} + arguments);
    QCOMPARE(parsed.action, action);
    QCOMPARE(parsed.options.remote, remote);
    QCOMPARE(parsed.options.startMinimized, startMinimized);
    if (action == ParsedCommandLine::Action::Fail) {
        QVERIFY2(parsed.errorText.contains(QLatin1String("ADDRESS:PORT")), qPrintable(parsed.errorText));
        return;
    }
    QCOMPARE(parsed.options.remoteAddress, address);
    QCOMPARE(parsed.options.remotePort, port);
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
