// lumora-port outputs and lumora-port dmx --listen: the listing of what the
// library can play on, and the receiver that shows what the network outputs
// send.

#include "port/dmxnetwork.h"
#include "tests/port/dmxtestsupport.h"
#include "tools/lumora-port/dmxreceiver.h"
#include "tests/port/toolrun.h"
#include "tests/port/udpreceiver.h"
#include "tests/support/privatenetwork.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// lumora-port dmx --listen ..., started and listening.
class Listener
{
public:
    // Takes the arguments that follow "dmx". The wait for "listening for" on the error output
    // matters because a datagram sent before the tool has its socket is lost. A failed start, a
    // timeout of 5 seconds or other text in the first chunk leaves listening false, so a caller
    // checks that flag before it sends anything.
    explicit Listener(const QStringList &arguments)
    {
        tool.start(LUMORA_PORT_TOOL, QStringList{"dmx"} + arguments);
        // waitForReadyRead() watches the current read channel, and the announcement comes on
        // standard error.
        tool.setReadChannel(QProcess::StandardError);
        listening = tool.waitForReadyRead(5000) && tool.readAllStandardError().contains("listening for");
    }
    // Kills a tool that still runs when a test ends, also when a failed check left the test early,
    // and waits so that the QProcess is not destroyed with a live child.
    ~Listener()
    {
        if (tool.state() != QProcess::NotRunning) {
            tool.kill();
            tool.waitForFinished();
        }
    }

    // The lines printed until count have come (or timeoutMs).
    QStringList lines(int count, int timeoutMs = 3000)
    {
        // The constructor left the read channel on standard error; canReadLine(), readLine() and
        // waitForReadyRead() would all go on looking there.
        tool.setReadChannel(QProcess::StandardOutput);
        QElapsedTimer clock;
        clock.start();
        // count is a total since the tool started, not a number of new lines, because printed is
        // kept between calls. After lines(2) has returned two lines, lines(3, 300) waits up to
        // about 300 ms for a third and returns the same two if none comes.
        while (printed.size() < count && clock.elapsed() < timeoutMs) {
            // Short waits of 100 ms let the loop look at the clock again, so a silent tool
            // overruns the timeout by no more than about one such wait.
            if (!tool.canReadLine())
                tool.waitForReadyRead(100);
            // Takes whatever complete lines are there, so the result can hold more than count
            // lines. That is what lets a test notice a line too many.
            while (tool.canReadLine())
                printed << QString::fromUtf8(tool.readLine()).trimmed();
        }
        return printed;
    }

    // Public because the interrupt test needs the process id and the way the process ended.
    QProcess tool;
    bool listening = false;
    // The lines read so far, without their line ends, in the order printed; lines() appends and
    // does not clear.
    QStringList printed;
};

} // namespace

// Tests the commands in two ways: most cases run the tool as a process and judge its exit code and
// output, while the escaping and malformed-frame cases capture a real packet, alter its bytes and
// hand it straight to parseDmxDatagram(). A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once for each row.
class OutputCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outputsListsEveryKind();
    void outputsFollowsTheChoice();
    void listenPrintsTheFirstSixteenLevels_data();
    void listenPrintsTheFirstSixteenLevels();
    void sourceNameIsPrintedEscaped_data();
    void sourceNameIsPrintedEscaped();
    void listenRefusesMalformedFrames_data();
    void listenRefusesMalformedFrames();
    void listenEndsOnInterrupt();
    void listenEndsAfterItsSeconds();
    void badArgumentsExitWithUsage_data();
    void badArgumentsExitWithUsage();
    void universesAtTheEndsAreTaken_data();
    void universesAtTheEndsAreTaken();
    void helpDocumentsTheSettings();

private:
    // Stands in for the user's runtime and config directories, so the settings and the simulated
    // port's file of the machine are left out of the tests.
    QTemporaryDir dir;
    // Handed to the tool by the tests that call runPortTool(). Listener does not take it: its
    // process inherits the environment of the test itself.
    QProcessEnvironment environment;
    OutputRig rig;
};

// Qt Test runs this before the other slots and skips them if a check here fails, so no test sends
// or joins anything outside the private network.
void OutputCommandsTest::initTestCase()
{
    // lumora-port listening for sACN joins the universe's multicast group: in
    // our own network only.
    const QString problem = privateNetworkProblem();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(dir.isValid());
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", dir.path());
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    // A choice of output set in the shell that starts the tests would otherwise decide what
    // "outputs" reports.
    environment.remove("DLPORTIO_PORT");
    // Set in this process too, for the code that runs inside the test and for the Listener
    // processes that inherit its environment.
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
}

void OutputCommandsTest::outputsListsEveryKind()
{
    const ToolRun run = runPortTool({"outputs"}, environment);
    QCOMPARE(run.exitCode, 0);
    // "yes|no  driver  setting  what", one output a line, after the choice.
    QMap<QString, QStringList> byDriver;
    // mid(1) leaves out the first line, the "chosen: ..." one, which has another form.
    for (const QString &line : run.outLines().mid(1)) {
        const auto match = QRegularExpression("^(yes|no) +(\\S+) +(\\S+) +(.+)$").match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        // Keeps the yes or no with the setting and files both under the driver, for example "yes
        // artnet:HOST" under "artnet".
        byDriver[match.captured(2)] << match.captured(1) + ' ' + match.captured(3);
    }
    // The simulated port's file is expected directly in XDG_RUNTIME_DIR, which is the temporary
    // directory here.
    QVERIFY2(byDriver.value("sim").contains("yes sim:" + dir.filePath("DLPortIO.sim")),
             qPrintable(run.outLines().join('\n')));
    QVERIFY(byDriver.value("artnet").contains("yes artnet:HOST"));
    QVERIFY(byDriver.value("sacn").contains("yes sacn:HOST"));
    // The filter matches on " sacn:multicast" without the word before it, so the row must be there
    // once but may say yes or no.
    QCOMPARE(byDriver.value("sacn").filter(" sacn:multicast").size(), 1);
    // What is plugged in differs between machines, so the check asks for a row of this driver and
    // not for a particular device or a yes.
    QVERIFY(!byDriver.value("dmxusb").isEmpty());
    QVERIFY(!byDriver.contains("combined"));
}

void OutputCommandsTest::outputsFollowsTheChoice()
{
    QProcessEnvironment chosen = environment;
    // Two outputs joined by '+'. The first line must show both, with the bare "sim" spelled out to
    // its full path, and name the variable that made the choice.
    chosen.insert("DLPORTIO_PORT", "sim+artnet:10.0.0.50?universe=3");
    ToolRun run = runPortTool({"outputs"}, chosen);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.outLines().value(0), "chosen: sim:" + dir.filePath("DLPortIO.sim")
                                   + "+artnet:10.0.0.50?universe=3 (DLPORTIO_PORT)");

    // 99999 lies above the Art-Net limit of 32767. A bad setting is no failure of the command: it
    // still exits with 0, tells the problem on standard error and shows the simulated port as the
    // choice.
    chosen.insert("DLPORTIO_PORT", "artnet:10.0.0.50?universe=99999");
    run = runPortTool({"outputs"}, chosen);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains("universe must be a whole number from 0 to 32767"), qPrintable(run.err));
    QVERIFY2(run.outLines().value(0).startsWith("chosen: sim:"), qPrintable(run.outLines().value(0)));
}

void OutputCommandsTest::listenPrintsTheFirstSixteenLevels_data()
{
    // The sent column holds the option strings of two outputs with '|' between them. An empty half
    // is a valid one: it opens the output with its defaults.
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("universeOption");  // empty: every universe
    QTest::addColumn<QString>("sent");            // two outputs' options: universes 4 and 5
    QTest::addColumn<QStringList>("expected");    // the start of each printed line, then the levels

    // Art-Net sends the channels up to the last one used; the rest shows as dashes.
    const QString lit = " 255 255 255 255 0 0 0 0 0 0 0 0 0 0 0 0";
    // An Art-Net frame with the default channels carries 8 slots, so the last 8 of the 16 columns
    // are dashes. The four 255s come from the value 0x0F that the test writes: its four low bits
    // are set.
    const QString eightLit = " 255 255 255 255 0 0 0 0 - - - - - - - -";
    // channel=9 moves the second output's eight channels to slots 9 to 16. Slots 1 to 8 are then
    // sent as zeros, and since 16 slots arrive there are no dashes.
    QTest::newRow("artnet, every universe") << "artnet" << "" << "?universe=4|?universe=5&channel=9"
                                            << QStringList{"artnet universe 4 seq 1 from 127.0.0.1:" + eightLit,
                                                           "artnet universe 5 seq 1 from 127.0.0.1: 0 0 0 0 0 0 0 0"
                                                           " 255 255 255 255 0 0 0 0"};
    QTest::newRow("artnet, universe 5 only") << "artnet" << "5" << "?universe=4|?universe=5"
                                             << QStringList{"artnet universe 5 seq 1 from 127.0.0.1:" + eightLit};
    // level=9 replaces 255 as the value of a lit channel, and indicators=1 widens the frame from 8
    // to 12 slots, which leaves four dashes. The text after '|' is empty, so the second output
    // shows the default universe, 0, and the default level.
    QTest::newRow("artnet, level 9, indicators") << "artnet" << "" << "?universe=4&level=9&indicators=1|"
        << QStringList{"artnet universe 4 seq 1 from 127.0.0.1: 9 9 9 9 0 0 0 0 0 0 0 0 - - - -",
                       "artnet universe 0 seq 1 from 127.0.0.1:" + eightLit};
    // sACN frames carry all 512 slots, so the full row without dashes is expected. The output on
    // universe 4 sends as well, and its line must not appear.
    QTest::newRow("sacn, universe 5 only") << "sacn" << "5" << "?universe=4|?universe=5&priority=150"
                                           << QStringList{"sacn universe 5 seq * priority 150 from 127.0.0.1 "
                                                          "\"tst_outputcommands on *\":" + lit};
}

void OutputCommandsTest::listenPrintsTheFirstSixteenLevels()
{
    QFETCH(QString, protocol);
    QFETCH(QString, universeOption);
    QFETCH(QString, sent);
    QFETCH(QStringList, expected);

    const quint16 port = unusedUdpPort();
    QStringList arguments{"--listen", protocol, "--udp-port", QString::number(port), "--seconds", "9.5"};
    // Without the option the tool shows whatever universe arrives, which the rows with an empty
    // value rely on.
    if (!universeOption.isEmpty())
        arguments << "--universe" << universeOption;
    // Has to be listening before the outputs below send their first frames.
    Listener listener(arguments);
    QVERIFY2(listener.listening, "lumora-port did not say that it listens");

    // Keeps the outputs open while the lines are read. Closing them is a step of its own further
    // down, since that is what ends an sACN stream.
    std::vector<std::unique_ptr<dlportio::NetworkDmxOutput>> outputs;
    for (const QString &options : sent.split('|')) {
        const QString setting = QStringLiteral("%1:127.0.0.1:%2%3").arg(protocol).arg(port).arg(options);
        auto output = rig.open(protocol == "artnet" ? dlportio::openArtNet : dlportio::openSacn, setting);
        QVERIFY(output);
        // Sets the first four data bits, hence the four lit channels in the expected lines. The
        // outputs write in the order of the sent column, and the expected lines follow that order.
        output->write(888, 0x0F);
        outputs.push_back(std::move(output));
    }
    const QStringList lines = listener.lines(expected.size());
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i) {
        // '*' stands for anything: a sequence number, a host name.
        const QRegularExpression pattern(
            QRegularExpression::anchoredPattern(QRegularExpression::escape(expected[i]).replace("\\*", ".*")));
        QVERIFY2(pattern.match(lines[i]).hasMatch(), qPrintable(lines[i] + "\ninstead of\n" + expected[i]));
    }
    // Nothing from a universe that was not asked for.
    QCOMPARE(listener.lines(expected.size() + 1, 300), lines);

    // The end of an sACN stream is shown as such.
    outputs.clear();
    if (protocol == "sacn") {
        // One data line is expected in the sACN row, so this waits for four lines in all and
        // mid(1) keeps the three that announce the end. The output on universe 4 closes too, but
        // the listener was asked for universe 5, so each of the three must name universe 5.
        const QStringList ends = listener.lines(expected.size() + 3).mid(expected.size());
        QCOMPARE(ends.size(), 3);
        for (const QString &end : ends)
            QVERIFY2(end.startsWith("sacn universe 5 ") && end.endsWith("\": stream terminated"), qPrintable(end));
    }
}

void OutputCommandsTest::sourceNameIsPrintedEscaped_data()
{
    // Both columns are bytes and not QString, because several rows hold sequences that are not
    // valid UTF-8 and would not survive a conversion.
    QTest::addColumn<QByteArray>("name");   // the source name field as a sender fills it
    QTest::addColumn<QByteArray>("shown");  // between the quotes of the printed line

    QTest::newRow("plain ASCII") << QByteArray("Lumora on stage-pc") << QByteArray("Lumora on stage-pc");
    QTest::newRow("UTF-8 letters stay") << QByteArray("Люмора на пульте") << QByteArray("Люмора на пульте");
    QTest::newRow("a character of four bytes stays") << QByteArray("lamp \xf0\x9f\x92\xa1")
                                                     << QByteArray("lamp \xf0\x9f\x92\xa1");
    // The name fills its field, so the reader has to stop at the field's length and not look for a
    // terminating 0.
    QTest::newRow("all 64 bytes, no terminating 0") << QByteArray(64, 'a') << QByteArray(64, 'a');
    QTest::newRow("terminal title") << QByteArray("\x1b]0;owned\x07") << QByteArray("\\x1b]0;owned\\x07");
    QTest::newRow("clear screen") << QByteArray("\x1b[2J\x1b[H") << QByteArray("\\x1b[2J\\x1b[H");
    // Unescaped, the quote would close the name and the line feed would start a second line that
    // looks like a frame from another sender.
    QTest::newRow("a forged line") << QByteArray("x\": 0 0\nsacn universe 1 seq 9 from 10.0.0.1 \"y")
                                   << QByteArray("x\\\": 0 0\\nsacn universe 1 seq 9 from 10.0.0.1 \\\"y");
    QTest::newRow("carriage return and tab") << QByteArray("a\rb\tc") << QByteArray("a\\rb\\tc");
    // Doubling keeps the output unambiguous: a name that contains the four characters \x1b reads
    // differently from one that contains the ESC byte.
    QTest::newRow("a backslash is doubled") << QByteArray("C:\\show\\x1b") << QByteArray("C:\\\\show\\\\x1b");
    QTest::newRow("DEL") << QByteArray("a\x7f") << QByteArray("a\\x7f");
    QTest::newRow("C1 control CSI") << QByteArray("\xc2\x9b" "2J") << QByteArray("\\u{9b}2J");
    QTest::newRow("right-to-left override") << QByteArray("abc\xe2\x80\xae" "fed") << QByteArray("abc\\u{202e}fed");
    QTest::newRow("zero width space") << QByteArray("a\xe2\x80\x8b" "b") << QByteArray("a\\u{200b}b");
    QTest::newRow("bytes that are no UTF-8") << QByteArray("\xff\xfe") << QByteArray("\\xff\\xfe");
    // The third byte of the sequence is missing, and the padding zero follows instead. Both bytes
    // that did come are shown one by one.
    QTest::newRow("a sequence cut off") << QByteArray("ok\xe2\x82") << QByteArray("ok\\xe2\\x82");
    QTest::newRow("a continuation byte alone") << QByteArray("a\x80z") << QByteArray("a\\x80z");
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QByteArray("\\xc0\\xaf");
    QTest::newRow("a surrogate") << QByteArray("\xed\xa0\x80") << QByteArray("\\xed\\xa0\\x80");
    // These bytes would decode to U+110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QByteArray("\\xf4\\x90\\x80\\x80");
}

void OutputCommandsTest::sourceNameIsPrintedEscaped()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, shown);

    // A real data packet, its source name field (64 bytes at 44) filled as
    // any sender on the network may fill it.
    UdpReceiver receiver;
    // Opens a real output towards the receiver, so the packet has valid layers and only its name
    // field differs from what was sent.
    auto output = rig.open(dlportio::openSacn, "sacn:" + receiver.address() + "?universe=7");
    QVERIFY(output);
    output->write(888, 0x01);
    QByteArray packet = receiver.next();
    // 126 bytes up to and including the start code, then 512 slots. A timeout or a short packet
    // stops the test here, before the fixed offsets below are used.
    QCOMPARE(packet.size(), 638);
    // The padding to 64 bytes keeps the packet's size, and with it the lengths stated in its
    // layers, unchanged.
    packet.replace(44, 64, name.leftJustified(64, '\0'));

    const auto frame = parseDmxDatagram(DmxProtocol::Sacn, reinterpret_cast<const unsigned char *>(packet.constData()),
                                        std::size_t(packet.size()));
    QVERIFY(frame);
    const QByteArray line = QByteArray::fromStdString(frameLine(DmxProtocol::Sacn, *frame, "10.1.2.3"));
    // The sequence number is read back from byte 111 of the packet, so the test does not depend on
    // where the output's counter stands. The address is the one passed to frameLine(), not the
    // real sender's.
    const QByteArray expected = "sacn universe 7 seq " + QByteArray::number(byteAt(packet, 111))
        + " priority 100 from 10.1.2.3 \"" + shown + "\": 255 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
    QCOMPARE(line, expected);
}

void OutputCommandsTest::listenRefusesMalformedFrames_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<int>("cutTo");    // the datagram's size; -1 as sent, larger: padded with zeros
    QTest::addColumn<int>("offset");   // a byte set to value; -1 none
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("levels");   // the levels read; -1 refused

    // ArtDmx as the output sends it: 18 bytes of header, 8 slots (Length at 16..17).
    QTest::newRow("artnet as sent") << "artnet" << -1 << -1 << 0 << 8;
    // Sets the low byte of Length from 8 to 4 while 8 slots are still there: Length decides how
    // many levels are read.
    QTest::newRow("artnet Length shorter than the slots") << "artnet" << -1 << 17 << 4 << 4;
    // One byte short of the 18-byte header.
    QTest::newRow("artnet cut inside the header") << "artnet" << 17 << -1 << 0 << -1;
    // Two slots are left, while Length still says 8.
    QTest::newRow("artnet cut inside the slots") << "artnet" << 20 << -1 << 0 << -1;
    QTest::newRow("artnet Length 0") << "artnet" << -1 << 17 << 0 << -1;
    // The high byte of Length becomes 2 and the low byte stays 8, so Length reads 2 * 256 + 8 =
    // 520.
    QTest::newRow("artnet Length beyond 512") << "artnet" << 18 + 514 << 16 << 2 << -1;
    QTest::newRow("artnet wrong ID") << "artnet" << -1 << 3 << int('x') << -1;
    // The OpCode is sent low byte first, so byte 9 is its high byte, and 0x20 there makes it
    // 0x2000.
    QTest::newRow("artnet OpCode ArtPoll") << "artnet" << -1 << 9 << 0x20 << -1;
    QTest::newRow("artnet protocol version 13") << "artnet" << -1 << 11 << 13 << -1;
    QTest::newRow("artnet empty") << "artnet" << 0 << -1 << 0 << -1;

    // E1.31 data packets as the output sends them: 638 bytes, 512 slots.
    QTest::newRow("sacn as sent") << "sacn" << -1 << -1 << 0 << 512;
    // Ends just before the start code at byte 125.
    QTest::newRow("sacn cut before the slots") << "sacn" << 125 << -1 << 0 << -1;
    QTest::newRow("sacn cut inside the slots") << "sacn" << 300 << -1 << 0 << -1;
    // The 62 added zeros leave the layers' own lengths as they were, so these no longer agree with
    // the datagram's size.
    QTest::newRow("sacn oversized: padded beyond its layers") << "sacn" << 700 << -1 << 0 << -1;
    // Bytes 16 and 17 hold four flag bits and a length of 638 - 16 = 622, or 0x26e. Clearing the
    // low byte makes it 0x200, 512. The next row leaves the length alone and alters the flags; the
    // framing and DMP rows clear the low byte of their own layer's length.
    QTest::newRow("sacn root layer length wrong") << "sacn" << -1 << 17 << 0 << -1;
    QTest::newRow("sacn root flags wrong") << "sacn" << -1 << 16 << 0x32 << -1;
    QTest::newRow("sacn framing layer length wrong") << "sacn" << -1 << 39 << 0 << -1;
    QTest::newRow("sacn DMP layer length wrong") << "sacn" << -1 << 116 << 0 << -1;
    // The count covers the start code and 512 slots, 513 or 0x0201. With a low byte of 2 it claims
    // 514, one more than the packet holds.
    QTest::newRow("sacn property count beyond the datagram") << "sacn" << -1 << 124 << 2 << -1;
    QTest::newRow("sacn address type wrong") << "sacn" << -1 << 118 << 0xa2 << -1;
    QTest::newRow("sacn increment 0") << "sacn" << -1 << 122 << 0 << -1;
    QTest::newRow("sacn universe discovery vector") << "sacn" << -1 << 21 << 8 << -1;
    QTest::newRow("sacn start code not 0") << "sacn" << -1 << 125 << 0xcc << -1;
    QTest::newRow("sacn wrong packet identifier") << "sacn" << -1 << 4 << int('a') << -1;
    QTest::newRow("sacn empty") << "sacn" << 0 << -1 << 0 << -1;
}

void OutputCommandsTest::listenRefusesMalformedFrames()
{
    QFETCH(QString, protocol);
    QFETCH(int, cutTo);
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(int, levels);

    UdpReceiver receiver;
    auto output = rig.open(protocol == "artnet" ? dlportio::openArtNet : dlportio::openSacn,
                           protocol + ":" + receiver.address());
    QVERIFY(output);
    output->write(888, 0x01);
    QByteArray packet = receiver.next();
    QVERIFY(!packet.isEmpty());
    // With truncation on, leftJustified() does both jobs: it cuts a longer packet to cutTo bytes
    // and pads a shorter one with zeros.
    if (cutTo >= 0)
        packet = packet.leftJustified(cutTo, '\0', true);
    // Comes after the resizing, since a row may ask for both and its offset then refers to the
    // resized packet.
    if (offset >= 0)
        packet[offset] = char(value);

    const DmxProtocol kind = protocol == "artnet" ? DmxProtocol::ArtNet : DmxProtocol::Sacn;
    const auto frame = parseDmxDatagram(kind, reinterpret_cast<const unsigned char *>(packet.constData()),
                                        std::size_t(packet.size()));
    // Turns a refusal into -1, so that it differs from a frame accepted with no levels.
    QCOMPARE(frame ? int(frame->levels.size()) : -1, levels);
}

void OutputCommandsTest::listenEndsOnInterrupt()
{
    // Runs without --seconds, so the signal is what has to end it. The signal goes out after the
    // tool has said that it listens.
    Listener listener({"--listen", "sacn", "--udp-port", QString::number(unusedUdpPort())});
    QVERIFY(listener.listening);
    ::kill(pid_t(listener.tool.processId()), SIGINT);
    QVERIFY(listener.tool.waitForFinished(5000));
    // A process that SIGINT kills by default is reported as CrashExit. A normal exit with code 0
    // shows that the tool handled the signal and ended by itself.
    QCOMPARE(listener.tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(listener.tool.exitCode(), 0);
}

void OutputCommandsTest::listenEndsAfterItsSeconds()
{
    // A fraction of a second is accepted. Nothing is sent to the port, so standard output stays
    // empty; the announcement that it listens goes to standard error.
    const ToolRun run = runPortTool({"dmx", "--listen", "artnet", "--udp-port", QString::number(unusedUdpPort()),
                                     "--seconds", "0.3"},
                                    environment);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.outLines(), QStringList());
}

void OutputCommandsTest::badArgumentsExitWithUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The message without the "lumora-port: " in front and the line end behind, which the test
    // adds.
    QTest::addColumn<QString>("what");

    QTest::newRow("dmx alone") << QStringList{"dmx"} << "dmx wants --listen artnet or --listen sacn";
    QTest::newRow("unknown protocol") << QStringList{"dmx", "--listen", "dmx512"} << "--listen wants artnet or sacn";
    const QString artNetUniverses = "--universe wants an Art-Net universe (its Port-Address) from 0 to 32767";
    const QString sacnUniverses = "--universe wants an sACN universe from 1 to 63999";
    QTest::newRow("sacn universe too big") << QStringList{"dmx", "--listen", "sacn", "--universe", "64000"}
                                           << sacnUniverses;
    QTest::newRow("sacn universe 0") << QStringList{"dmx", "--listen", "sacn", "--universe", "0"} << sacnUniverses;
    QTest::newRow("artnet universe 40000") << QStringList{"dmx", "--listen", "artnet", "--universe", "40000"}
                                           << artNetUniverses;
    QTest::newRow("artnet universe 32768") << QStringList{"dmx", "--listen", "artnet", "--universe", "32768"}
                                           << artNetUniverses;
    // The range depends on the protocol, which is named later here, so the number can be judged
    // only once both are known. 40000 would be a valid sACN universe.
    QTest::newRow("artnet universe before the protocol")
        << QStringList{"dmx", "--universe", "40000", "--listen", "artnet"} << artNetUniverses;
    QTest::newRow("universe not a number") << QStringList{"dmx", "--listen", "sacn", "--universe", "one"}
                                           << sacnUniverses;
    // The message shows that "-1" is taken as the value of --universe, not as an option of its
    // own.
    QTest::newRow("negative universe") << QStringList{"dmx", "--listen", "artnet", "--universe", "-1"}
                                       << artNetUniverses;
    QTest::newRow("udp port 0") << QStringList{"dmx", "--listen", "artnet", "--udp-port", "0"}
                                << "--udp-port wants a UDP port from 1 to 65535";
    // A missing value gets the same message as a bad one.
    QTest::newRow("seconds without value") << QStringList{"dmx", "--listen", "artnet", "--seconds"}
                                           << "--seconds wants a number of seconds above 0";
    QTest::newRow("zero seconds") << QStringList{"dmx", "--listen", "artnet", "--seconds", "0"}
                                  << "--seconds wants a number of seconds above 0";
    QTest::newRow("extra word") << QStringList{"dmx", "--listen", "artnet", "now"} << "\"now\" is not an argument of dmx";
    QTest::newRow("outputs takes nothing") << QStringList{"outputs", "--all"} << "\"--all\" is not an argument of outputs";
}

void OutputCommandsTest::badArgumentsExitWithUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, what);
    const ToolRun run = runPortTool(arguments, environment);
    // Exit code 2 stands for wrong arguments; a tool that took its arguments and then failed to
    // listen exits with 1.
    QCOMPARE(run.exitCode, 2);
    // The line end is part of the comparison, so the first line must be this message and nothing
    // more; the usage text is looked for separately.
    QVERIFY2(run.err.startsWith("lumora-port: " + what + "\n"), qPrintable(run.err));
    QVERIFY(run.err.contains("usage: lumora-port"));
    QCOMPARE(run.outLines(), QStringList());
}

// The accepted ends of both ranges, the counterpart of the rows with 32768, 0 and 64000 among the
// bad arguments.
void OutputCommandsTest::universesAtTheEndsAreTaken_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("universe");

    QTest::newRow("artnet 0") << "artnet" << "0";
    QTest::newRow("artnet 32767") << "artnet" << "32767";
    QTest::newRow("sacn 1") << "sacn" << "1";
    QTest::newRow("sacn 63999") << "sacn" << "63999";
}

void OutputCommandsTest::universesAtTheEndsAreTaken()
{
    QFETCH(QString, protocol);
    QFETCH(QString, universe);

    // The test holds the UDP port (without SO_REUSEADDR), so that the tool,
    // once it has taken its arguments, stops at its bind: before any
    // multicast group is joined on this machine's network.
    const int held = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // The port in address is still 0, so the system picks a free one; getsockname() then reads
    // back which.
    QCOMPARE(::bind(held, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    socklen_t size = sizeof address;
    QCOMPARE(getsockname(held, reinterpret_cast<sockaddr *>(&address), &size), 0);
    const QString port = QString::number(ntohs(address.sin_port));

    // The socket has to stay open until the tool has ended, or its bind would succeed.
    const ToolRun run = runPortTool({"dmx", "--listen", protocol, "--universe", universe, "--udp-port", port,
                                     "--seconds", "0.2"},
                                    environment);
    ::close(held);
    // Code 1 with the bind message, rather than 2 with the usage, is the proof that the universe
    // was accepted.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith("lumora-port: cannot listen on UDP port " + port + ":"), qPrintable(run.err));
}

void OutputCommandsTest::helpDocumentsTheSettings()
{
    const ToolRun run = runPortTool({"--help"}, environment);
    QCOMPARE(run.exitCode, 0);
    const QString help = run.outLines().join('\n');
    // Each form is looked for as literal text, so a changed option name, order or bracket in the
    // help fails here, and the message names the form that is missing.
    for (const char *form : {"artnet:HOST[:PORT][?universe=U&channel=C&level=L&indicators=1]",
                                "sacn:HOST[:PORT][?universe=U&channel=C&level=L&priority=P&indicators=1]",
                                "sacn:multicast", "dmxusb:/dev/ttyUSBn[?channel=C&level=L&indicators=1]",
                                "OUTPUT+OUTPUT", "outputs", "dmx --listen artnet|sacn",
                                "discover artnet [--seconds S] [--to ADDRESS]"})
        QVERIFY2(help.contains(form), form);
}

// Uses a QCoreApplication: the tests need processes and sockets but no display.
QTEST_GUILESS_MAIN(OutputCommandsTest)
#include "tst_outputcommands.moc"
