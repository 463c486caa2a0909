// libDLPortIO.so on the simulated port, loaded as the program loads it, with
// lumora-port in a second process looking at the same port.

#include "port/simport.h"
#include "tests/port/simfilebytes.h"
#include "tests/port/toolrun.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <ctime>

namespace {

using ReadFunction = unsigned char (*)(unsigned long);
using WriteFunction = void (*)(unsigned long, unsigned char);

// Dropping empty parts keeps the newline at the end of the output from counting as a further line:
// "a\nb\n" gives two entries, which matters where lines are counted.
QStringList splitLines(const QString &text)
{
    return text.split('\n', Qt::SkipEmptyParts);
}

} // namespace

// The library is loaded once into this process and keeps its port for all tests. The test reads
// and writes through it as the program does, plays the keys through sim, and starts lumora-port as
// the second process. All of them meet in one file, so tests that set a key return the status to
// 127.
class DlPortIoTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exportsThePortFunctionsAndWhatItTells();
    void describesItsState();
    void choiceIsMadeOnce();
    void showPrintsLampsIndicatorsAndKey_data();
    void showPrintsLampsIndicatorsAndKey();
    void showFollowsTheLibrarysChoice();
    void portOptionBeforeOrAfterTheCommand_data();
    void portOptionBeforeOrAfterTheCommand();
    void pressHoldsTheKeyCode_data();
    void pressHoldsTheKeyCode();
    void logPrintsEachWriteOnce_data();
    void logPrintsEachWriteOnce();
    void logFlushesEachLineAndEndsOnInterrupt();
    void watchEndsCleanlyOnInterrupt();
    void badArgumentsExitWithUsage_data();
    void badArgumentsExitWithUsage();
    void realDeviceIsRefused_data();
    void realDeviceIsRefused();
    void lookAtAPortThatIsNotThere_data();
    void lookAtAPortThatIsNotThere();
    void pressLetsGoOnEveryExit_data();
    void pressLetsGoOnEveryExit();

private:
    // Usable only after initTestCase has set simFile. The same text serves as the value of --port
    // and of DLPORTIO_PORT.
    QString portOption() const { return "sim:" + simFile; }

    QTemporaryDir dir;
    QString simFile;
    QLibrary library;
    ReadFunction readPort = nullptr;
    WriteFunction writePort = nullptr;
    std::unique_ptr<dlportio::SimPort> sim;  // the test's own view, for the key lines
};

// The order matters: the variable is set, then the library is loaded, then its first call chooses
// the port, and only then does the test open its own view.
void DlPortIoTest::initTestCase()
{
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    simFile = dir.filePath("port.sim");
    QVERIFY2(QFile::exists(LUMORA_PORT_TOOL), "lumora-port is not built: " LUMORA_PORT_TOOL);

    // Set in this process's environment, so tools started without an environment of their own
    // inherit it and find the same port.
    qputenv("DLPORTIO_PORT", portOption().toUtf8());
    library.setFileName(DLPORTIO_LIBRARY);
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    readPort = reinterpret_cast<ReadFunction>(library.resolve("DlPortReadPortUchar"));
    writePort = reinterpret_cast<WriteFunction>(library.resolve("DlPortWritePortUchar"));
    // resolve() returns null for a missing symbol, and calling through that pointer would crash
    // the whole run instead of failing one check.
    QVERIFY(readPort && writePort);

    QCOMPARE(readPort(889), 127);  // the first call chooses the port and creates the file
    // Opened after the library's first read. SimPort::open would create the file itself, and then
    // nothing would show that the library can do so.
    dlportio::SimPort::Opened opened = dlportio::SimPort::open(simFile.toStdString());
    QVERIFY2(opened.port, opened.error.c_str());
    sim = std::move(opened.port);
}

// The sorted list must match exactly, so a symbol exported by accident fails the test just as a
// missing one does. A new export has to be added here in its sorted place.
void DlPortIoTest::exportsThePortFunctionsAndWhatItTells()
{
    QProcess nm;
    nm.start("nm", {"-D", "--defined-only", DLPORTIO_LIBRARY});
    QVERIFY2(nm.waitForFinished(10000) && nm.exitCode() == 0,
             qPrintable("nm (binutils) is needed to list the exports: " + nm.errorString()));
    QStringList names;
    // nm prints address, type and name on each line; the name is the last word.
    for (const QString &line : splitLines(QString::fromUtf8(nm.readAllStandardOutput())))
        names << line.split(' ', Qt::SkipEmptyParts).last();
    names.sort();
    QCOMPARE(names, QStringList({"DlPortCloseRetiredOutputs", "DlPortDescribeState", "DlPortDiscoverArtNet",
                                 "DlPortListOutputs", "DlPortPrepareOutputs", "DlPortReadPortUchar",
                                 "DlPortStoreChoice", "DlPortSwitchOutputs", "DlPortTestOutput",
                                 "DlPortWritePortUchar"}));
}

void DlPortIoTest::describesItsState()
{
    using Text = int (*)(char *, size_t);
    const auto describe = reinterpret_cast<Text>(library.resolve("DlPortDescribeState"));
    QVERIFY(describe);
    char text[2048];
    const int length = describe(text, sizeof text);
    // The function returns the length of the text. A length below the buffer size means the whole
    // text fitted, and makes it valid as the length for fromUtf8 below.
    QVERIFY(length > 0 && length < int(sizeof text));
    const QStringList lines = QString::fromUtf8(text, length).split('\n', Qt::SkipEmptyParts);
    for (const QString &expected : {"setting=" + portOption(), QString("driver=sim"), QString("source=environment"),
                                    "environment=" + portOption(), QString("environment-overrides=1"),
                                    QString("usable=1"), QString("fallback=0")})
        QVERIFY2(lines.contains(expected), qPrintable(expected + " not in:\n" + lines.join('\n')));
    // A port that plays has nothing to explain, so no reason line may appear.
    QVERIFY(lines.filter(QRegularExpression("^reason=")).isEmpty());
}

// By now initTestCase has made the library's first call, so the changed variable must have no
// effect: the write lands in the old port and the other file is not created.
void DlPortIoTest::choiceIsMadeOnce()
{
    const QString other = dir.filePath("other.sim");
    qputenv("DLPORTIO_PORT", ("sim:" + other).toUtf8());
    writePort(888, 77);
    // Restored before the checks, since a failing one returns at once and the tools started later
    // would inherit the wrong port.
    qputenv("DLPORTIO_PORT", portOption().toUtf8());
    QCOMPARE(sim->data(), 77);
    QVERIFY(!QFile::exists(other));
}

// Each row gives raw register values and the words that show must make of them. The lamps read
// from bit 0 at the left: 0x82 is binary 10000010, bits 1 and 7, so lamps 2 and 8.
void DlPortIoTest::showPrintsLampsIndicatorsAndKey_data()
{
    QTest::addColumn<int>("data");
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("lamps");
    QTest::addColumn<QStringList>("indicators");  // reverse, random effect, sync pulse, synchro
    QTest::addColumn<QString>("key");

    // A parallel port inverts control bits 0, 1 and 3 at its pins, so the level is the value XOR
    // 11. Writing 11 gives 0, all four low; writing 4 gives 15, all four high.
    const QStringList allLow{"low", "low", "low", "low"};
    QTest::newRow("lamp 1 at the left") << 1 << 11 << 127 << "●○○○○○○○" << allLow << "none";
    QTest::newRow("lamps 2 and 8") << 0x82 << 11 << 127 << "○●○○○○○●" << allLow << "none";
    QTest::newRow("all lamps") << 255 << 11 << 127 << "●●●●●●●●" << allLow << "none";
    QTest::newRow("all indicators high") << 0 << 4 << 127 << "○○○○○○○○"
                                         << QStringList{"high", "high", "high", "high"} << "none";
    // 14 XOR 11 is 5, bits 0 and 2: reverse and sync pulse are high. In the next row 1 XOR 11 is
    // 10, bits 1 and 3: random effect and synchro.
    QTest::newRow("reverse and sync pulse") << 0 << 14 << 127 << "○○○○○○○○"
                                            << QStringList{"high", "low", "high", "low"} << "none";
    QTest::newRow("random effect and synchro") << 0 << 1 << 127 << "○○○○○○○○"
                                               << QStringList{"low", "high", "low", "high"} << "none";
    // At rest the status is 127. Four keys each pull one bit low: reverse bit 6 (63), delay-up bit
    // 5 (95), delay-reset bit 4 (111), sync bit 3 (119). The effect key raises bit 7 instead,
    // which gives 255.
    QTest::newRow("reverse key") << 0 << 11 << 63 << "○○○○○○○○" << allLow << "reverse";
    QTest::newRow("delay-up key") << 0 << 11 << 95 << "○○○○○○○○" << allLow << "delay-up";
    QTest::newRow("delay-reset key") << 0 << 11 << 111 << "○○○○○○○○" << allLow << "delay-reset";
    QTest::newRow("sync key") << 0 << 11 << 119 << "○○○○○○○○" << allLow << "sync";
    QTest::newRow("effect key") << 0 << 11 << 255 << "○○○○○○○○" << allLow << "effect";
    // 63 & 119 is 55, with bits 6 and 3 both low. That is no single key's code, so it must be
    // called unknown and not be taken for one of the two.
    QTest::newRow("two keys at once") << 0 << 11 << (63 & 119) << "○○○○○○○○" << allLow << "unknown";
    QTest::newRow("bits 0 to 2 low") << 0 << 11 << 120 << "○○○○○○○○" << allLow << "unknown";
}

void DlPortIoTest::showPrintsLampsIndicatorsAndKey()
{
    QFETCH(int, data);
    QFETCH(int, control);
    QFETCH(int, status);
    QFETCH(QString, lamps);
    QFETCH(QStringList, indicators);
    QFETCH(QString, key);

    // Data and control go through the library, as the program writes them; the status is an input,
    // so it is set from the test's side.
    writePort(888, data);
    writePort(890, control);
    sim->setStatus(status);
    const ToolRun run = runPortTool({"show", "--port", portOption()});
    // Back to no key before the checks, which may leave the function early.
    sim->setStatus(127);
    QCOMPARE(run.exitCode, 0);

    // "label value..." lines, looked up by their label.
    QMap<QString, QString> shown;
    for (const QString &line : run.outLines()) {
        // The label is matched as briefly as possible up to a run of two or more spaces, so
        // "random effect" with its single space stays whole. Lines of another shape are passed
        // over.
        const auto match = QRegularExpression("^([a-z0-9 ]+?)\\s{2,}(.*)$").match(line);
        if (match.hasMatch())
            shown[match.captured(1)] = match.captured(2);
    }
    QCOMPARE(shown.value("port"), portOption());
    // Only the first word is the decimal value; whatever follows it on the line is not checked. A
    // label that is absent yields an empty string and fails the comparison.
    QCOMPARE(shown.value("data 888").split(' ', Qt::SkipEmptyParts).value(0), QString::number(data));
    QCOMPARE(shown.value("status 889").split(' ', Qt::SkipEmptyParts).value(0), QString::number(status));
    QCOMPARE(shown.value("control 890").split(' ', Qt::SkipEmptyParts).value(0), QString::number(control));
    QCOMPARE(shown.value("lamps").section(' ', 0, 0), lamps);
    QCOMPARE(QStringList({shown.value("reverse"), shown.value("random effect"), shown.value("sync pulse"),
                          shown.value("synchro")}),
             indicators);
    QCOMPARE(shown.value("key"), key);
    QVERIFY2(shown.value("last write").endsWith(" s ago"), qPrintable(run.out));
}

// Run without --port, the tool must come to the same port as the library, from the variable it
// inherits from this process.
void DlPortIoTest::showFollowsTheLibrarysChoice()
{
    writePort(888, 0x5A);
    const ToolRun chosen = runPortTool({"show"});
    const ToolRun given = runPortTool({"show", "--port", portOption()});
    QCOMPARE(chosen.exitCode, 0);
    // Only the first ten lines are compared. Further down the two runs may rightly differ, as an
    // age in seconds does from one run to the next.
    QCOMPARE(chosen.outLines().mid(0, 10), given.outLines().mid(0, 10));
    QVERIFY2(chosen.out.contains("○●○●●○●○"), qPrintable(chosen.out));
}

void DlPortIoTest::portOptionBeforeOrAfterTheCommand_data()
{
    QTest::addColumn<QStringList>("arguments");  // PORT stands for the test's port setting
    // 127 doubles as the mark for rows that run show, where no key is waited for.
    QTest::addColumn<int>("status");             // the key the command holds; 127: show

    QTest::newRow("show --port P") << QStringList{"show", "--port", "PORT"} << 127;
    QTest::newRow("--port P show") << QStringList{"--port", "PORT", "show"} << 127;
    QTest::newRow("--port=P show") << QStringList{"--port=PORT", "show"} << 127;
    QTest::newRow("--port P press sync --hold 400") << QStringList{"--port", "PORT", "press", "sync", "--hold", "400"}
                                                    << 119;
    QTest::newRow("press --port P effect --hold 400") << QStringList{"press", "--port", "PORT", "effect", "--hold", "400"}
                                                      << 255;
}

void DlPortIoTest::portOptionBeforeOrAfterTheCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    // Replaces inside each string and minds the case, so "--port=PORT" becomes "--port=sim:..."
    // while the option name itself is left alone.
    arguments.replaceInStrings(QStringLiteral("PORT"), portOption());

    // The library's own choice would be another port: only --port leads to the test's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DLPORTIO_PORT", "sim:" + dir.filePath("elsewhere.sim"));
    // 0x3C is binary 00111100, lamps 3 to 6. The pattern stands only in the test's port, so seeing
    // it in the output proves which port was read.
    writePort(888, 0x3C);
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(LUMORA_PORT_TOOL, arguments);
    // Rows that run show have no key to wait for and count as seen from the start.
    bool keySeen = status == 127;
    while (!tool.waitForFinished(5)) {
        // waitForFinished returns false both when its 5 ms are over and when the process is no
        // longer running. Without this check the second case, such as a tool that failed to start,
        // would loop for ever.
        if (tool.state() == QProcess::NotRunning)
            break;
        keySeen = keySeen || readPort(889) == status;
    }
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    QVERIFY2(keySeen, "the key never showed on the test's port");
    if (status == 127) {
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        QVERIFY2(out.startsWith("port           " + portOption() + "\n"), qPrintable(out));
        QVERIFY2(out.contains("○○●●●●○○"), qPrintable(out));
    }
}

void DlPortIoTest::pressHoldsTheKeyCode_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("code");

    QTest::newRow("reverse") << "reverse" << 63;
    QTest::newRow("delay-up") << "delay-up" << 95;
    QTest::newRow("delay-reset") << "delay-reset" << 111;
    QTest::newRow("sync") << "sync" << 119;
    QTest::newRow("effect") << "effect" << 255;
}

// Samples the status register through the library while the tool runs, and notes when the key's
// code was first and last seen. The span between the two is the measured hold.
void DlPortIoTest::pressHoldsTheKeyCode()
{
    QFETCH(QString, key);
    QFETCH(int, code);
    constexpr qint64 holdMs = 300;

    QProcess tool;
    tool.start(LUMORA_PORT_TOOL, {"press", key, "--hold", QString::number(holdMs), "--port", portOption()});
    QVERIFY2(tool.waitForStarted(), qPrintable(tool.errorString()));

    QElapsedTimer clock;
    clock.start();
    qint64 firstPressed = -1;
    qint64 lastPressed = -1;
    QList<int> strangeReadings;
    // The clock limits the loop to 10 seconds in case the tool hangs.
    while (tool.state() != QProcess::NotRunning && clock.elapsed() < 10000) {
        const int status = readPort(889);
        if (status == code) {
            if (firstPressed < 0)
                firstPressed = clock.elapsed();
            lastPressed = clock.elapsed();
        } else if (status != 127) {
            // Anything besides "no key" and the key's own code is kept: the program must not see a
            // half-made change as some other key.
            strangeReadings << status;
        }
        // Paces the sampling at about a millisecond and lets QProcess notice the tool's end. No
        // event loop runs here, so state() would otherwise not change.
        tool.waitForFinished(1);
    }
    QCOMPARE(tool.exitCode(), 0);
    QVERIFY2(firstPressed >= 0, "the key code never showed on the status register");
    QCOMPARE(strangeReadings, QList<int>());
    QCOMPARE(readPort(889), 127);
    const qint64 held = lastPressed - firstPressed;
    // Sampling and scheduling blur both ends, hence the margin: for 300 ms, a measured 200 to 600
    // ms passes.
    QVERIFY2(held >= holdMs - 100 && held <= holdMs + 300, qPrintable(QString("held %1 ms").arg(held)));
}

void DlPortIoTest::logPrintsEachWriteOnce_data()
{
    QTest::addColumn<bool>("all");
    QTest::newRow("data writes") << false;
    QTest::newRow("all register writes") << true;
}

// Makes a known series of writes while the tool logs, then expects one line for each write that
// counts, in the same order and with a time that fits.
void DlPortIoTest::logPrintsEachWriteOnce()
{
    QFETCH(bool, all);

    QStringList arguments{"log", "--seconds", "1", "--port", portOption()};
    if (all)
        arguments << "--all";
    QProcess tool;
    tool.start(LUMORA_PORT_TOOL, arguments);
    QElapsedTimer running;
    running.start();
    // waitForReadyRead reports only on the current read channel. The tool announces itself on
    // standard error, and the writes must wait for that or the first ones could come before the
    // logging starts.
    tool.setReadChannel(QProcess::StandardError);
    QVERIFY2(tool.waitForReadyRead(5000), "lumora-port log did not say that it is logging");

    // The clock readings just before and just after a write; the logged time has to lie between
    // them.
    struct Expected { unsigned long address; int value; std::uint64_t before, after; };
    QList<Expected> expected;
    for (int i = 0; i < 12; ++i) {
        // Twelve rounds of four writes. Plain logging must give the 12 data writes, --all the 36
        // writes to 888, 890 and 889; 0x278 lies outside the port and must be in neither. The
        // masks keep values in a register's range: for i = 7, 7 * 37 = 259 becomes 3.
        const struct { unsigned long address; int value; } writes[] = {
            {888, (i * 37) & 255}, {890, i & 15}, {889, 1}, {0x278, 9}};
        for (const auto &write : writes) {
            const std::uint64_t before = dlportio::monotonicNowNs();
            writePort(write.address, write.value);
            const std::uint64_t after = dlportio::monotonicNowNs();
            const bool port = write.address >= 888 && write.address <= 890;
            if (write.address == 888 || (all && port))
                expected.append({write.address, write.value, before, after});
        }
    }

    QVERIFY(tool.waitForFinished(10000));
    const qint64 ranMs = running.elapsed();
    QCOMPARE(tool.exitCode(), 0);
    // The tool should run for its one second. The lower bound allows for rounding, the upper one
    // for a slow start.
    QVERIFY2(ranMs >= 900 && ranMs < 5000, qPrintable(QString("ran %1 ms").arg(ranMs)));

    const QStringList lines = splitLines(QString::fromUtf8(tool.readAllStandardOutput()));
    // Checked before the loop, which uses the same index for both lists.
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(' ');
        QCOMPARE(fields.size(), 3);
        // Text that is not a number converts to 0, which the comparison with the clock readings
        // then rejects.
        const std::uint64_t timeNs = fields[0].toULongLong();
        QCOMPARE(fields[1], QString::number(expected[i].address));
        QCOMPARE(fields[2], QString::number(expected[i].value));
        QVERIFY2(timeNs >= expected[i].before && timeNs <= expected[i].after, qPrintable(lines[i]));
    }
}

// Standard output into a pipe is normally buffered in blocks, so a line that arrives while the
// tool still runs shows that it is flushed. No --seconds is given, so the tool goes on until the
// signal.
void DlPortIoTest::logFlushesEachLineAndEndsOnInterrupt()
{
    QProcess tool;
    tool.start(LUMORA_PORT_TOOL, {"log", "--port", portOption()});
    tool.setReadChannel(QProcess::StandardError);
    QVERIFY2(tool.waitForReadyRead(5000), "lumora-port log did not say that it is logging");

    writePort(888, 42);
    tool.setReadChannel(QProcess::StandardOutput);
    QVERIFY2(tool.waitForReadyRead(3000), "the line did not come while lumora-port was running");
    // The first bytes to arrive need not be the whole line, so a little more time is given for the
    // rest.
    QVERIFY(tool.canReadLine() || tool.waitForReadyRead(1000));
    QVERIFY(tool.readLine().endsWith(" 888 42\n"));
    // Proves that the line came before the exit, which would have flushed it anyway.
    QCOMPARE(tool.state(), QProcess::Running);

    ::kill(pid_t(tool.processId()), SIGINT);
    QVERIFY(tool.waitForFinished(5000));
    // A process killed by an unhandled SIGINT counts as CrashExit in Qt. NormalExit therefore
    // shows that the tool caught the signal and left by itself.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
}

void DlPortIoTest::watchEndsCleanlyOnInterrupt()
{
    writePort(888, 0x0F);
    QProcess tool;
    tool.start(LUMORA_PORT_TOOL, {"watch", "--port", portOption()});
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // Output arrives in pieces that may split a picture, or even one UTF-8 character, so the raw
    // bytes are collected and the whole is searched. 0x0F lights lamps 1 to 4.
    while (!out.contains("●●●●○○○○") && clock.elapsed() < 5000) {
        tool.waitForReadyRead(100);
        out += tool.readAllStandardOutput();
    }
    QVERIFY2(out.contains("●●●●○○○○"), out.constData());
    QVERIFY(out.contains("\x1b[?25l"));  // cursor hidden while drawing

    ::kill(pid_t(tool.processId()), SIGINT);
    QVERIFY(tool.waitForFinished(5000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    // Adds what was written on the way out. Showing the cursor again must be the very last output,
    // or the user's terminal is left without one.
    out += tool.readAllStandardOutput();
    QVERIFY2(out.endsWith("\x1b[?25h"), "the cursor was not shown again");
}

void DlPortIoTest::badArgumentsExitWithUsage_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"blink"};
    QTest::newRow("press without key") << QStringList{"press"};
    QTest::newRow("unknown key") << QStringList{"press", "stop"};
    QTest::newRow("two keys") << QStringList{"press", "sync", "effect"};
    QTest::newRow("hold not a number") << QStringList{"press", "effect", "--hold", "long"};
    QTest::newRow("negative hold") << QStringList{"press", "effect", "--hold", "-5"};
    QTest::newRow("hold without value") << QStringList{"press", "effect", "--hold"};
    QTest::newRow("zero seconds") << QStringList{"log", "--seconds", "0"};
    QTest::newRow("seconds without value") << QStringList{"log", "--seconds"};
    // An option that belongs to another command is an error, not something to ignore; the same
    // goes for --all with watch.
    QTest::newRow("hold for show") << QStringList{"show", "--hold", "5"};
    QTest::newRow("all for watch") << QStringList{"watch", "--all"};
    QTest::newRow("extra word") << QStringList{"show", "now"};
    QTest::newRow("port without value") << QStringList{"show", "--port"};
    QTest::newRow("port not a setting") << QStringList{"show", "--port", "lpt1"};
    QTest::newRow("sim: without a path") << QStringList{"show", "--port=sim:"};
    // Here the setting itself is acceptable; what is wrong is that no command follows it.
    QTest::newRow("port before no command") << QStringList{"--port", "sim"};
    QTest::newRow("port value missing before the command") << QStringList{"--port"};
}

// Exit code 2 is for a wrong command line, while a port that cannot be used gives 1. The usage
// goes to standard error, so a script reading standard output gets nothing.
void DlPortIoTest::badArgumentsExitWithUsage()
{
    QFETCH(QStringList, arguments);
    const ToolRun run = runPortTool(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("usage: lumora-port"), qPrintable(run.err));
    QCOMPARE(run.out, QString());
}

void DlPortIoTest::realDeviceIsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    // What DLPORTIO_PORT holds for the tool. In the first row it names a usable simulated port, so
    // the refusal shows that --port wins and that the tool does not fall back to the variable.
    QTest::addColumn<QString>("variable");

    QTest::newRow("--port device") << QStringList{"show", "--port", "/dev/parport0"} << portOption();
    QTest::newRow("chosen by the variable") << QStringList{"press", "sync"} << "/dev/parport7";
}

void DlPortIoTest::realDeviceIsRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, variable);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DLPORTIO_PORT", variable);
    const ToolRun run = runPortTool(arguments, environment);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("simulated port only"), qPrintable(run.err));
    QCOMPARE(sim->status(), 127);
}

void DlPortIoTest::lookAtAPortThatIsNotThere_data()
{
    QTest::addColumn<QStringList>("command");
    // Whether a file of zero length lies at the path beforehand; it must be treated like a missing
    // port.
    QTest::addColumn<bool>("emptyFileThere");

    QTest::newRow("show") << QStringList{"show"} << false;
    QTest::newRow("log") << QStringList{"log", "--seconds", "1"} << false;
    QTest::newRow("watch") << QStringList{"watch"} << false;
    QTest::newRow("show on an emptied file") << QStringList{"show"} << true;
}

// Commands that only look must end with an explanation and leave the disk as it was, neither
// creating the file nor filling an empty one.
void DlPortIoTest::lookAtAPortThatIsNotThere()
{
    QFETCH(QStringList, command);
    QFETCH(bool, emptyFileThere);

    const QString missing = dir.filePath("nobody-plays.sim");
    // The rows share this name, and the key press at the end of each leaves a port behind, so
    // every row starts by removing it.
    QFile::remove(missing);
    if (emptyFileThere) {
        // Opening for writing creates the file with no content; it is closed at the end of the
        // block, before the tool looks at it.
        QFile file(missing);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const ToolRun run = runPortTool(command + QStringList{"--port", "sim:" + missing});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(missing) && run.err.contains("no simulated port")
                 && run.err.contains("is the program running?"),
             qPrintable(run.err));
    QCOMPARE(QFileInfo(missing).exists(), emptyFileThere);
    // QFileInfo gives size 0 for a missing file too, so this line serves both kinds of row.
    QCOMPARE(QFileInfo(missing).size(), 0);

    // Pressing a key may make the port: the key waits there for the program.
    QCOMPARE(runPortTool({"press", "sync", "--hold", "0", "--port", "sim:" + missing}).exitCode, 0);
    // ExistingOnly matters here: with the default access the check could create the port itself
    // and would prove nothing.
    QVERIFY(dlportio::SimPort::open(missing.toStdString(), dlportio::SimPort::Access::ExistingOnly).port);
}

void DlPortIoTest::pressLetsGoOnEveryExit_data()
{
    QTest::addColumn<int>("signalNumber");
    // SIGKILL cannot be caught, so in that row the tool has no chance to release the key.
    QTest::addColumn<bool>("toolLetsGo");  // false: only the dead holder's rule lets go

    QTest::newRow("closed terminal (SIGHUP)") << int(SIGHUP) << true;
    QTest::newRow("SIGTERM") << int(SIGTERM) << true;
    QTest::newRow("Ctrl+C (SIGINT)") << int(SIGINT) << true;
    QTest::newRow("SIGQUIT") << int(SIGQUIT) << true;
    QTest::newRow("SIGKILL") << int(SIGKILL) << false;
}

// Looks at the release from two sides: the status as the library reports it, and the byte as it
// lies in the file.
void DlPortIoTest::pressLetsGoOnEveryExit()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, toolLetsGo);
    const unsigned char effectKey = dlportio::statusWithKeyHeld(dlportio::FrontPanelKey::Effect);

    QProcess tool;
    // One minute is far longer than the test waits, so a release seen here comes from the signal
    // and not from the hold running out.
    tool.start(LUMORA_PORT_TOOL, {"press", "effect", "--hold", "60000", "--port", portOption()});
    QVERIFY(tool.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    // The signal may be sent only once the key is down, or the test would pass without a key ever
    // having been held. The comparison after the loop catches the case where time ran out.
    while (readPort(889) != effectKey && clock.elapsed() < 10000)
        QTest::qWait(5);
    QCOMPARE(readPort(889), effectKey);

    ::kill(pid_t(tool.processId()), signalNumber);
    // The tool must have ended before the reads below, since they ask what remains after it is
    // gone.
    QVERIFY(tool.waitForFinished(5000));
    // What the program reads: released, however the tool ended.
    QCOMPARE(readPort(889), 127);
    // What the file holds: released by the tool itself when it could.
    QCOMPARE(simfile::statusByte(simFile), toolLetsGo ? 127 : int(effectKey));
    // Clears the 255 that the SIGKILL row leaves in the file, so that no stale key code remains on
    // the shared port.
    sim->setStatus(127);
}

// Provides the QCoreApplication that QProcess relies on, without needing a display.
QTEST_GUILESS_MAIN(DlPortIoTest)
#include "tst_dlportio.moc"
