// The USB-DMX output: the sender's frames and timing on a fake line and a
// fake clock (break, mark after break, 40 frames a second, a line that fails
// and comes back), and the real serial code on a pseudo-terminal, whose bytes
// are parsed back into frames.

#include "port/dmxusb.h"
#include "tests/port/dmxtestsupport.h"
#include "tests/port/proberun.h"
#include "tests/support/fakesystem.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <asm/termbits.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

using dlportio::DmxUsbSender;

namespace {

// Tests the sender of DMX frames at three depths. In the first, SenderRig joins a DmxUsbSender to
// a FakeLine and a CountingClock, the test itself calls cycle(), and the recorded events give
// exact times without real waiting. In the second, openDmxUsb sends through the real serial code
// to a PseudoTerminal, from whose other end framesUntil cuts the bytes back into frames. In the
// third, a separate probe program loads the library and plays on such a terminal, or lists the
// interfaces of a made-up system.
constexpr int frameSize = 513;

// Time stands still except when the sender pauses or waits, or when FakeLine drains. Intervals can
// therefore be compared exactly, and seconds of waiting cost nothing.
class CountingClock final : public dlportio::SenderClock
{
public:
    std::uint64_t nowNs = 5'000'000'000;
    std::uint64_t now() override { return nowNs; }
    void pause(std::uint64_t nanoseconds) override { nowNs += nanoseconds; }
    // A time already past leaves the clock alone: waiting until 3 s at 5 s stays at 5 s. The clock
    // never runs backwards.
    void waitUntil(std::uint64_t timeNs) override { nowNs = std::max(nowNs, timeNs); }
};

// One call on the line, stamped with the fake clock. Failed calls have kinds of their own, so
// counting Open or Write counts successes.
struct LineEvent
{
    enum Kind { Open, OpenFailed, Drain, BreakOn, BreakOff, Write, WriteFailed, Close };
    Kind kind;
    std::uint64_t atNs;
    // Filled for Write alone; empty for the other kinds, a failed write included.
    QByteArray bytes;
};

// A line that records what the sender does to it, on the sender's clock.
class FakeLine final : public dlportio::DmxLine
{
public:
    // Keeps a reference, so the clock must outlive the line. The sender has to use the same clock,
    // or the stamps would not show its waits.
    explicit FakeLine(CountingClock &clock) : clock(clock) {}

    // Counts down with each refused open; at 0 the line opens normally.
    int opensToFail = 0;
    // Counts down with each good write: from 5, five frames pass and the sixth fails.
    int writesBeforeFailure = -1;  // -1: never fails
    std::uint64_t drainNs = 0;     // how long the last frame takes to leave
    QList<LineEvent> events;

    bool open(std::string &error) override
    {
        if (opensToFail > 0) {
            --opensToFail;
            record(LineEvent::OpenFailed);
            error = "cannot open it: No such file or directory";
            return false;
        }
        record(LineEvent::Open);
        return true;
    }
    void close() override { record(LineEvent::Close); }
    bool drain(std::string &) override
    {
        // The time is added before the event is recorded, so the stamp is the end of the draining,
        // which the break may not precede.
        clock.nowNs += drainNs;
        record(LineEvent::Drain);
        return true;
    }
    bool setBreak(bool on, std::string &) override
    {
        record(on ? LineEvent::BreakOn : LineEvent::BreakOff);
        return true;
    }
    bool write(const unsigned char *bytes, std::size_t size, std::string &error) override
    {
        // Tested before the countdown below, so that a value of 0 fails this very write.
        if (writesBeforeFailure == 0) {
            record(LineEvent::WriteFailed);
            error = "writing a frame: Input/output error";
            // One failure, then the line works again, as after a replug. Left at 0, each later
            // write would fail too.
            writesBeforeFailure = -1;
            return false;
        }
        if (writesBeforeFailure > 0)
            --writesBeforeFailure;
        // Takes a copy of the bytes, so the record holds even if the sender reuses its buffer for
        // the next frame.
        record(LineEvent::Write, QByteArray(reinterpret_cast<const char *>(bytes), int(size)));
        return true;
    }

    // Keeps the order of the calls, so the same index in two of these lists belongs to the same
    // frame as long as no call failed in between.
    QList<LineEvent> only(LineEvent::Kind kind) const
    {
        QList<LineEvent> found;
        for (const LineEvent &event : events) {
            if (event.kind == kind)
                found << event;
        }
        return found;
    }

private:
    void record(LineEvent::Kind kind, const QByteArray &bytes = {}) { events.append({kind, clock.nowNs, bytes}); }
    CountingClock &clock;
};

// A sender on a fake line and clock, with the registers the engine thread
// would store.
struct SenderRig
{
    // The sender works on the rig's own members, so a test can change the line or the registers
    // between two cycles.
    explicit SenderRig(const dlportio::DmxMapping &mapping = {})
        : sender("/dev/ttyUSB0", line, registers, mapping, clock, recorder(reports))
    {
    }

    // The order of the members matters: they are built from the top, and the sender, which takes
    // the others, must come last. It is also the first to be destroyed.
    CountingClock clock;
    FakeLine line{clock};
    dlportio::DmxRegisters registers;
    // Shared with the recorder that the sender holds, so that the test reads the same list the
    // sender reports to.
    std::shared_ptr<QStringList> reports = std::make_shared<QStringList>();
    DmxUsbSender sender;
};

// The bytes expected on the wire: a start code of 0 and then 512 slots, 513 in all. With the start
// code at byte 0, channel n is byte n.
QByteArray frameOf(int data, int channel = 1, int level = 255)
{
    return QByteArray(1, '\0') + lampSlots(data, 512, channel, level);
}

// No frames give an empty array, so a comparison fails with a message where last() on an empty
// list would be undefined.
QByteArray lastOf(const QList<QByteArray> &frames)
{
    return frames.isEmpty() ? QByteArray() : frames.last();
}

// A pseudo-terminal pair: the output writes to the terminal side, the test
// reads the other.
struct PseudoTerminal
{
    int master = -1;
    QString terminal;

    // If any step fails, terminal stays empty; the tests check that before they use the pair.
    PseudoTerminal()
    {
        // O_NOCTTY keeps the terminal from becoming the test's controlling one, and O_CLOEXEC
        // keeps the descriptor out of the probe programs started later.
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            terminal = QString::fromLocal8Bit(ptsname(master));
    }
    ~PseudoTerminal()
    {
        if (master >= 0)
            ::close(master);
    }

    // Whole frames as they come, until one equals wanted (or timeoutMs).
    QList<QByteArray> framesUntil(const QByteArray &wanted, QByteArray &pending, int timeoutMs = 3000)
    {
        QList<QByteArray> frames;
        QElapsedTimer clock;
        clock.start();
        // The wanted frame also ends the reading. Without it the loop runs to the timeout, so
        // callers still have to compare the last frame.
        while (clock.elapsed() < timeoutMs && (frames.isEmpty() || frames.last() != wanted)) {
            pollfd ready{master, POLLIN, 0};
            // Waits 100 ms at most, so that the time limit is looked at again even when nothing
            // arrives.
            if (poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            // Reads do not end at frame borders. Of 1300 bytes, two frames (1026) are cut off and
            // 274 stay in pending for the next read or call. Frames are found by counting alone,
            // so one pending must serve all calls on a terminal; a fresh one would start in
            // mid-frame.
            pending.append(buffer, int(got));
            // Stops cutting at the wanted frame; what came after it stays in pending for the next
            // call.
            while (pending.size() >= frameSize && (frames.isEmpty() || frames.last() != wanted)) {
                frames << pending.left(frameSize);
                pending.remove(0, frameSize);
            }
        }
        return frames;
    }
};

// A pseudo-terminal with a link to it, as udev names an interface in
// /dev/serial/by-id.
struct StablyNamedTerminal
{
    // The directory must be declared before the link, whose path is made from it when the struct
    // is built.
    PseudoTerminal pty;
    QTemporaryDir byId;
    const QString link = byId.filePath("usb-FTDI_FT232R_USB_UART_A10KXYZ-if00-port0");

    // Makes the link as well as checking the rest, so it is called once: a second call would find
    // the name taken and return false.
    bool made() { return !pty.terminal.isEmpty() && byId.isValid() && QFile::link(pty.terminal, link); }
};

} // namespace

// Has no members: each test builds its own line, terminal or system, so that none depends on what
// another left behind.
class DmxUsbTest : public QObject
{
    Q_OBJECT

private slots:
    void framesKeepTheDmxTiming();
    void eachFrameCarriesWhatWasStoredLast_data();
    void eachFrameCarriesWhatWasStoredLast();
    void interfaceMissingAtStartIsSaidOnceAndFoundAgain();
    void interfaceUnpluggedDuringTheShow();
    void framesOnAPseudoTerminal();
    void notASerialLineIsSaidOnce();
    void libraryPlaysOnTheLineAndExitsPromptly();
    void listingNamesEachInterfaceByItsStableName_data();
    void listingNamesEachInterfaceByItsStableName();
    void aStableNameIsPlayed();
    void oneInterfaceUnderTwoNamesHasOneSender();
};

// Runs 40 cycles, one second of show, and then compares the recorded times frame by frame.
void DmxUsbTest::framesKeepTheDmxTiming()
{
    SenderRig rig;
    FakeLine &line = rig.line;
    // That is 5643 bits of 4 µs, 22.572 ms, rounded up. At 25 ms a frame some 2.4 ms remain for
    // the break and the mark, so the sender cannot add the draining on top of its period.
    line.drainNs = 22'600'000;  // 513 slots of 11 bits at 250000 baud
    rig.registers.write({}, 888, 0xA5);

    constexpr int frames = 40;
    for (int i = 0; i < frames; ++i)
        rig.sender.cycle();

    // The line stays open from frame to frame; opening it for each one would show here as 40.
    QCOMPARE(line.only(LineEvent::Open).size(), 1);
    const QList<LineEvent> breaksOn = line.only(LineEvent::BreakOn);
    const QList<LineEvent> breaksOff = line.only(LineEvent::BreakOff);
    const QList<LineEvent> writes = line.only(LineEvent::Write);
    const QList<LineEvent> drains = line.only(LineEvent::Drain);
    QCOMPARE(breaksOn.size(), frames);
    QCOMPARE(breaksOff.size(), frames);
    QCOMPARE(writes.size(), frames);
    for (int i = 0; i < frames; ++i) {
        // drained, break of at least 100 µs, mark after break of at least 12 µs, the frame
        QVERIFY(drains[i].atNs <= breaksOn[i].atNs);
        QVERIFY2(breaksOff[i].atNs - breaksOn[i].atNs >= 100'000, "break shorter than 100 µs");
        QVERIFY2(writes[i].atNs - breaksOff[i].atNs >= 12'000, "mark after break shorter than 12 µs");
        QCOMPARE(writes[i].bytes, frameOf(0xA5));
        // 40 frames a second, the draining included.
        if (i > 0)
            QCOMPARE(breaksOn[i].atNs - breaksOn[i - 1].atNs, DmxUsbSender::framePeriodNs);
    }
    // Nothing went wrong, so nothing is said: a normal start is not reported.
    QCOMPARE(*rig.reports, QStringList());
}

void DmxUsbTest::eachFrameCarriesWhatWasStoredLast_data()
{
    QTest::addColumn<QString>("mappingText");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("indicators");

    QTest::newRow("defaults") << "" << 1 << 255 << false;
    // The highest channel for lamps alone: the eighth falls on slot 512, the last byte of the
    // frame.
    QTest::newRow("channel 505, level 10") << "?channel=505&level=10" << 505 << 10 << false;
    // Lamps on channels 20 to 27, indicators on 28 to 31.
    QTest::newRow("indicators after the lamps") << "?channel=20&indicators=1" << 20 << 255 << true;
}

// Three frames: one before any store, one after several stores, and one after a store that must
// have no effect.
void DmxUsbTest::eachFrameCarriesWhatWasStoredLast()
{
    QFETCH(QString, mappingText);
    QFETCH(int, channel);
    QFETCH(int, level);
    QFETCH(bool, indicators);

    dlportio::DmxMapping mapping;
    mapping.channel = channel;
    mapping.level = level;
    mapping.indicators = indicators;
    SenderRig rig(mapping);
    dlportio::DmxRegisters &registers = rig.registers;
    DmxUsbSender &sender = rig.sender;

    // Nothing is stored yet, and still a whole frame goes out, with every lamp dark.
    sender.cycle();
    // What the engine thread stores between two frames shows in the next one,
    // the last store standing.
    registers.write(mapping, 888, 0x01);
    registers.write(mapping, 888, 0x3C);
    // The control port reaches its pins with bits 0, 1 and 3 inverted and bit 2 as it is, so
    // binary 0100 raises all four.
    registers.write(mapping, 890, 4);  // all four indicator lines high
    sender.cycle();
    registers.write(mapping, 889, 0);  // the status lines are inputs: nothing changes
    sender.cycle();

    const QList<LineEvent> writes = rig.line.only(LineEvent::Write);
    QCOMPARE(writes.size(), 3);
    QCOMPARE(writes[0].bytes, frameOf(0, channel, level));
    QByteArray expected = frameOf(0x3C, channel, level);
    // The lamps take bytes channel to channel + 7, so the indicators begin at channel + 8: byte 28
    // for channel 20.
    if (indicators)
        expected.replace(channel + 8, 4, QByteArray(4, char(level)));
    QCOMPARE(writes[1].bytes, expected);
    QCOMPARE(writes[2].bytes, expected);
    // The status register still reads 127 after the 0 written to it, while the control register
    // gives back what was stored.
    QCOMPARE(registers.read(889), 127);
    QCOMPARE(registers.read(890), 4);
}

// A failed open uses up a whole cycle: the attempt and then the wait for the next one. Three
// cycles are thus three attempts, with no frame among them.
void DmxUsbTest::interfaceMissingAtStartIsSaidOnceAndFoundAgain()
{
    SenderRig rig;
    FakeLine &line = rig.line;
    DmxUsbSender &sender = rig.sender;
    QStringList *reports = rig.reports.get();
    line.opensToFail = 3;

    for (int i = 0; i < 3; ++i)
        sender.cycle();
    QCOMPARE(line.only(LineEvent::OpenFailed).size(), 3);
    QCOMPARE(line.only(LineEvent::Write).size(), 0);
    // Once a second, and said once.
    const QList<LineEvent> attempts = line.only(LineEvent::OpenFailed);
    QCOMPARE(attempts[1].atNs - attempts[0].atNs, DmxUsbSender::reopenAfterNs);
    QCOMPARE(attempts[2].atNs - attempts[1].atNs, DmxUsbSender::reopenAfterNs);
    // The second and third failures are the same fault and add no line.
    QCOMPARE(reports->size(), 1);
    QVERIFY2(reports->first().startsWith("USB-DMX interface /dev/ttyUSB0: cannot open it"), qPrintable(reports->first()));

    // Plugged in a second after the last attempt: frames at once; the fault
    // is over two seconds after the last failure, 40 frames later.
    for (int i = 0; i < 40; ++i)
        sender.cycle();
    QCOMPARE(line.only(LineEvent::Open).size(), 1);
    QCOMPARE(line.only(LineEvent::Open).first().atNs - attempts[2].atNs, DmxUsbSender::reopenAfterNs);
    QCOMPARE(line.only(LineEvent::Write).size(), 40);
    QCOMPARE(reports->size(), 1);
    // This frame starts 1 s + 40 × 25 ms = 2 s after the last failed attempt, the first moment at
    // which the fault counts as over.
    sender.cycle();
    QCOMPARE(reports->size(), 2);
    QVERIFY2(reports->last().contains("sending again"), qPrintable(reports->last()));
}

// A write fails in mid-show: the sender must close the line, say so once, open it again after the
// usual wait and then report that it is over.
void DmxUsbTest::interfaceUnpluggedDuringTheShow()
{
    SenderRig rig;
    FakeLine &line = rig.line;
    DmxUsbSender &sender = rig.sender;
    QStringList *reports = rig.reports.get();
    line.writesBeforeFailure = 5;

    for (int i = 0; i < 6; ++i)
        sender.cycle();
    QCOMPARE(line.only(LineEvent::Write).size(), 5);
    QCOMPARE(line.only(LineEvent::WriteFailed).size(), 1);
    // The line is closed on failure, since a descriptor of an unplugged device does not come back
    // to life; the replugged one has to be opened anew.
    QCOMPARE(line.only(LineEvent::Close).size(), 1);
    QCOMPARE(reports->size(), 1);
    QVERIFY2(reports->first().contains("Input/output error"), qPrintable(reports->first()));

    const std::uint64_t failedAt = line.only(LineEvent::WriteFailed).first().atNs;
    // At 25 ms a frame, 200 cycles cover about 5 s, enough for the wait of 1 s and the two quiet
    // seconds before the second report.
    for (int i = 0; i < 200; ++i)
        sender.cycle();
    const QList<LineEvent> opens = line.only(LineEvent::Open);
    // The first open and one more: once open again, the line is not touched by further attempts.
    QCOMPARE(opens.size(), 2);
    QCOMPARE(opens[1].atNs - failedAt, DmxUsbSender::reopenAfterNs);
    QCOMPARE(reports->size(), 2);
}

// From here on the sender runs by itself in real time, so the test waits for frames instead of
// calling cycle().
void DmxUsbTest::framesOnAPseudoTerminal()
{
    PseudoTerminal pty;
    QVERIFY(!pty.terminal.isEmpty());
    auto reports = std::make_shared<QStringList>();
    dlportio::OutputProblem problem;
    // Level 10 is a newline byte and 13 a carriage return: a line that is not
    // raw would change them.
    const std::string setting = "dmxusb:" + pty.terminal.toStdString() + "?channel=3&level=10";
    std::unique_ptr<dlportio::Output> output =
        dlportio::openDmxUsb(setting, dlportio::serialDmxLine(pty.terminal.toStdString()), recorder(reports), problem);
    QVERIFY2(output, problem.detail.c_str());
    QCOMPARE(output->read(889), 127);
    QCOMPARE(output->hasInputs(), false);

    QByteArray pending;
    const QByteArray dark = frameOf(0, 3, 10);
    // Waits for a dark frame before storing anything, which proves that sending starts without a
    // write.
    QList<QByteArray> frames = pty.framesUntil(dark, pending);
    QVERIFY(!frames.isEmpty());
    QCOMPARE(frames.last(), dark);

    output->write(888, 0x81);
    const QByteArray lit = frameOf(0x81, 3, 10);
    frames = pty.framesUntil(lit, pending);
    QVERIFY(!frames.isEmpty());
    // Frames already on their way may still be dark, but none may mix old and new levels: a store
    // shows whole or not at all.
    for (const QByteArray &frame : frames)
        QVERIFY2(frame == dark || frame == lit, frame.toHex().constData());
    QCOMPARE(frames.last(), lit);

    // The line as the serial driver holds it: 250000 baud, 8 data bits, no
    // parity, 2 stop bits, raw.
    const int fd = ::open(pty.terminal.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    // The kernel's termios2 holds the speed as a number. 250000 baud has no constant among the
    // standard rates, so the flag must read BOTHER and the rate stand in c_ospeed.
    termios2 line{};
    const int got = ioctl(fd, TCGETS2, &line);
    ::close(fd);
    QCOMPARE(got, 0);
    QCOMPARE(line.c_ospeed, 250000u);
    QCOMPARE(line.c_cflag & CBAUD, tcflag_t(BOTHER));
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(line.c_cflag & CSTOPB, tcflag_t(CSTOPB));
    QCOMPARE(line.c_cflag & PARENB, tcflag_t(0));
    QCOMPARE(line.c_oflag & OPOST, tcflag_t(0));
    QCOMPARE(*reports, QStringList());
}

// /dev/null opens without complaint but is no terminal, so the fault appears when the line is set
// up.
void DmxUsbTest::notASerialLineIsSaidOnce()
{
    auto reports = std::make_shared<QStringList>();
    dlportio::OutputProblem problem;
    std::unique_ptr<dlportio::Output> output =
        dlportio::openDmxUsb("dmxusb:/dev/null", dlportio::serialDmxLine("/dev/null"), recorder(reports), problem);
    // A faulty line does not fail the opening; the output exists and its sender goes on trying.
    QVERIFY2(output, problem.detail.c_str());
    // The report comes from the sender, running beside the test, so it is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(reports->size(), 1, 3000);
    QVERIFY2(reports->first().contains("/dev/null: it is not a serial line"), qPrintable(reports->first()));
    output->write(888, 1);  // stored; the engine never waits
    output.reset();         // stops the sender between its attempts
    QCOMPARE(reports->size(), 1);
}

// Plays through the library in a program of its own, where the end of the process has to stop the
// sender too.
void DmxUsbTest::libraryPlaysOnTheLineAndExitsPromptly()
{
    PseudoTerminal pty;
    QVERIFY(!pty.terminal.isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DLPORTIO_PORT", "dmxusb:" + pty.terminal);
    QProcess probe;
    probe.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    probe.start(DLPORTIO_PROBE, {DLPORTIO_LIBRARY, "w888=165", "r888", "s300"});

    QByteArray pending;
    // Read while the program is still running, for it sends only as long as it lives. 165 is 0xA5.
    const QList<QByteArray> frames = pty.framesUntil(frameOf(165), pending);
    QVERIFY2(probe.waitForFinished(10000), "the program did not end");
    // The clock started before the program did, so the 5 s cover its start, its playing and its
    // exit.
    QVERIFY2(clock.elapsed() < 5000, "the exit waited for the line");
    QCOMPARE(probe.exitCode(), 0);
    // A clean run writes nothing there, so any report from the library would fail the test.
    QCOMPARE(probe.readAllStandardError(), QByteArray());
    QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
             QStringList({"w888=165", "r888=165", "s300"}));
    QVERIFY(!frames.isEmpty());
    QCOMPARE(frames.last(), frameOf(165));
}

void DmxUsbTest::listingNamesEachInterfaceByItsStableName_data()
{
    QTest::addColumn<QStringList>("links");  // in dev/serial/by-id: "name>ttyUSBn"
    QTest::addColumn<QString>("serial");     // ttyUSB0's USB serial number, "" none
    QTest::addColumn<bool>("forbidden");     // ttyUSB0's node
    QTest::addColumn<QString>("setting");    // ttyUSB0's listed setting, %D the test's dev
    QTest::addColumn<QString>("otherSetting");  // ttyUSB1's
    QTest::addColumn<QString>("detail");     // how ttyUSB0's English line starts

    const QString ownLink = "usb-FTDI_FT232R_USB_UART_A10KXYZ-if00-port0";
    const QString otherLink = "usb-FTDI_FT232R_USB_UART_B20QRST-if00-port0";
    const QString described = "FTDI USB serial interface \"FT232R USB UART\" by FTDI, serial A10KXYZ";
    QTest::newRow("by its link") << QStringList{ownLink + ">ttyUSB0"} << "A10KXYZ" << false
                                 << "dmxusb:%D/serial/by-id/" + ownLink << "dmxusb:%D/ttyUSB1"
                                 << described + " for DMX";
    QTest::newRow("no link: by its tty") << QStringList{} << "A10KXYZ" << false << "dmxusb:%D/ttyUSB0"
                                         << "dmxusb:%D/ttyUSB1" << described + " for DMX";
    // The names follow the devices, not the tty numbers: each setting must lead to the interface
    // its link points to, although the numbers are swapped.
    QTest::newRow("each by its own link, plugged in the other order")
        << QStringList{otherLink + ">ttyUSB0", ownLink + ">ttyUSB1"} << "B20QRST" << false
        << "dmxusb:%D/serial/by-id/" + otherLink << "dmxusb:%D/serial/by-id/" + ownLink
        << "FTDI USB serial interface \"FT232R USB UART\" by FTDI, serial B20QRST for DMX";
    // The '+' in the name would split the setting into two outputs, so the listing falls back to
    // the tty.
    QTest::newRow("a link that a setting cannot carry")
        << QStringList{"usb-Maker+Co_Box_A10KXYZ-if00-port0>ttyUSB0"} << "A10KXYZ" << false << "dmxusb:%D/ttyUSB0"
        << "dmxusb:%D/ttyUSB1" << described + " for DMX";
    QTest::newRow("no serial number")
        << QStringList{"usb-FTDI_FT232R_USB_UART-if00-port0>ttyUSB0"} << "" << false
        << "dmxusb:%D/serial/by-id/usb-FTDI_FT232R_USB_UART-if00-port0" << "dmxusb:%D/ttyUSB1"
        << "FTDI USB serial interface \"FT232R USB UART\" by FTDI for DMX";
    // Still listed under its stable name, but marked as not usable, with the reason in the detail.
    QTest::newRow("one this user may not open") << QStringList{ownLink + ">ttyUSB0"} << "A10KXYZ" << true
                                                << "dmxusb:%D/serial/by-id/" + ownLink << "dmxusb:%D/ttyUSB1"
                                                << described + ": cannot be opened by this user";
}

// A stored choice must name the same interface after a replug: the listing
// gives udev's stable name where there is one, and the USB device's own
// names as keys that a program can show.
void DmxUsbTest::listingNamesEachInterfaceByItsStableName()
{
    QFETCH(QStringList, links);
    QFETCH(QString, serial);
    QFETCH(bool, forbidden);
    QFETCH(QString, setting);
    QFETCH(QString, otherSetting);
    QFETCH(QString, detail);

    FakeSystem system;
    QVERIFY(system.make());
    QMap<QString, QString> own{{"manufacturer", "FTDI"}, {"product", "FT232R USB UART"}};
    // Without a serial number the attribute is left out altogether, not made empty.
    if (!serial.isEmpty())
        own.insert("serial", serial);
    QVERIFY(system.addUsbFtdiInterface("ttyUSB0", 1, own, forbidden));
    QVERIFY(system.addUsbFtdiInterface("ttyUSB1", 2,
                                       {{"manufacturer", "FTDI"}, {"product", "FT232R USB UART"}, {"serial", "Z9"}}));
    for (const QString &link : links)
        QVERIFY(system.addStableName(link.section('>', 0, 0), link.section('>', 1)));
    const QString dev = system.dir.filePath("dev");
    setting.replace("%D", dev);
    otherSetting.replace("%D", dev);

    // The listing is made by the probe in the made-up system's environment, so interfaces plugged
    // into the host do not show.
    const ProbeRun run = runProbe(system.environment(), {"list"});
    QCOMPARE(run.exitCode, 0);
    // Looked up by the exact setting; an empty map means that the interface was listed under
    // another name or not at all.
    const QMap<QString, QString> found = run.listedOutput(setting);
    QVERIFY2(!found.isEmpty(), qPrintable(run.out.join('\n')));
    QCOMPARE(found.value("driver"), QString("dmxusb"));
    QCOMPARE(found.value("usable"), QString(forbidden ? "0" : "1"));
    QVERIFY2(found.value("detail").startsWith(detail), qPrintable(found.value("detail")));
    // The default tells a key that is absent from one that is present but empty.
    QCOMPARE(found.value("vendor", "<none>"), QString("FTDI"));
    QCOMPARE(found.value("product", "<none>"), QString("FT232R USB UART"));
    QCOMPARE(found.value("serial", "<none>"), serial.isEmpty() ? QString("<none>") : serial);
    // The node to give the group for is the tty itself, whatever the name.
    QCOMPARE(found.value("device", "<none>"), forbidden ? dev + "/ttyUSB0" : QString("<none>"));
    QVERIFY2(!run.listedOutput(otherSetting).isEmpty(), qPrintable(run.out.join('\n')));
}

// The setting names the link, and the frames must arrive at the terminal behind it.
void DmxUsbTest::aStableNameIsPlayed()
{
    StablyNamedTerminal named;
    QVERIFY(named.made());
    PseudoTerminal &pty = named.pty;
    const QString &link = named.link;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DLPORTIO_PORT", "dmxusb:" + link);
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(DLPORTIO_PROBE, {DLPORTIO_LIBRARY, "w888=90", "r888", "s300"});

    QByteArray pending;
    const QList<QByteArray> frames = pty.framesUntil(frameOf(90), pending);
    QVERIFY2(probe.waitForFinished(10000), "the program did not end");
    QCOMPARE(probe.exitCode(), 0);
    QCOMPARE(probe.readAllStandardError(), QByteArray());
    QVERIFY(!frames.isEmpty());
    QCOMPARE(frames.last(), frameOf(90));
}

// The tty and its stable name are one interface: a second sender under the
// other name would cut into the first one's frames, so it waits for the line.
void DmxUsbTest::oneInterfaceUnderTwoNamesHasOneSender()
{
    StablyNamedTerminal named;
    QVERIFY(named.made());
    PseudoTerminal &pty = named.pty;
    const QString &link = named.link;
    // The terminal side kept open between the two senders: with none open,
    // the other side reads a hang-up instead of waiting for frames.
    const int keptOpen = ::open(pty.terminal.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(keptOpen >= 0);
    // Closes the descriptor on each way out, including the early return of a failed check.
    const auto closeKept = qScopeGuard([keptOpen] { ::close(keptOpen); });

    auto firstReports = std::make_shared<QStringList>();
    dlportio::OutputProblem problem;
    std::unique_ptr<dlportio::Output> first = dlportio::openDmxUsb(
        "dmxusb:" + pty.terminal.toStdString(), dlportio::serialDmxLine(pty.terminal.toStdString()),
        recorder(firstReports), problem);
    QVERIFY2(first, problem.detail.c_str());
    first->write(888, 0x0f);
    QByteArray pending;
    // Once this frame has arrived, the first sender surely holds the line, and the second can be
    // opened. Hex makes a difference readable in the failure message.
    QCOMPARE(lastOf(pty.framesUntil(frameOf(0x0f), pending)).toHex(), frameOf(0x0f).toHex());

    auto secondReports = std::make_shared<QStringList>();
    std::unique_ptr<dlportio::Output> second = dlportio::openDmxUsb(
        "dmxusb:" + link.toStdString(), dlportio::serialDmxLine(link.toStdString()), recorder(secondReports),
        problem);
    // A held line does not fail the opening either; the second output exists and its sender waits.
    QVERIFY2(second, problem.detail.c_str());
    second->write(888, 0xf0);
    QTRY_COMPARE_WITH_TIMEOUT(secondReports->size(), 1, 3000);
    const QString held = secondReports->first();
    // Both senders live in this process, so the holder that is named is the test itself.
    QVERIFY2(held.contains("is held by tst_dmxusb (pid " + QString::number(getpid()) + ")"), qPrintable(held));

    // Meanwhile only the first one's frames, whole.
    const QList<QByteArray> meanwhile = pty.framesUntil(frameOf(0xf0), pending, 500);
    // The second one's frame must not come, so the reading runs for its full 500 ms and gathers
    // the first one's frames.
    QVERIFY(!meanwhile.isEmpty());
    for (const QByteArray &frame : meanwhile)
        QCOMPARE(frame.toHex(), frameOf(0x0f).toHex());

    // Once it is let go, the other name plays on the line.
    first.reset();
    // The same pending goes on here: the first sender has to end on a whole frame, or the count
    // would be off for all that follow.
    QCOMPARE(lastOf(pty.framesUntil(frameOf(0xf0), pending)).toHex(), frameOf(0xf0).toHex());
    // The first sender never noticed the second one's attempts.
    QCOMPARE(*firstReports, QStringList());
}

QTEST_GUILESS_MAIN(DmxUsbTest)
#include "tst_dmxusb.moc"
