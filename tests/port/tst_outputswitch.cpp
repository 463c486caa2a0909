// Changing the library's outputs while it plays: prepared off the port
// functions' thread, switched by a pointer swap, the old ones closed after.
// A part that plays on is not opened again (the simulated port would refuse
// this very process), one that goes is let go and an sACN stream that goes
// ends with its terminated packets; a setting that cannot play changes nothing.
// The library keeps one choice per process, so the slots run in order on the
// same library state.

#include "port/outputchoice.h"
#include "port/outputtest.h"
#include "port/playingoutputs.h"
#include "port/simport.h"
#include "tests/port/artnetnodes.h"
#include "tests/port/udpreceiver.h"

#include <QFuture>
#include <QThread>

#include <atomic>
#include <thread>

#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr unsigned long dataAddress = 888;
constexpr int streamTerminated = 0x40;

unsigned char dataOf(const QString &file)
{
    auto opened = dlportio::SimPort::open(file.toStdString(), dlportio::SimPort::Access::ExistingOnly);
    return opened.port ? opened.port->data() : 0;
}

bool isE131Data(const QByteArray &packet)
{
    return packet.mid(18, 4) == QByteArray("\0\0\0\x04", 4);
}

} // namespace

class OutputSwitchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keepsAPartThatPlaysOn();
    void closesWhatNoLongerPlays();
    void refusesWhatCannotPlay_data();
    void refusesWhatCannotPlay();
    void endsTheStreamOfAnOutputThatGoes();
    void testsAPlayingOutputAlone();
    void testsAnOutputThatDoesNotPlay();
    void saysWhetherTheArtNetNodeAnswers_data();
    void saysWhetherTheArtNetNodeAnswers();
    void cannotTestWhatCannotBeOpened();

private:
    QString fileA() const { return dir.filePath(QStringLiteral("a.sim")); }
    QString fileB() const { return dir.filePath(QStringLiteral("b.sim")); }

    QTemporaryDir dir;
};

void OutputSwitchTest::initTestCase()
{
    QVERIFY(dir.isValid());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    qputenv("DLPORTIO_PORT", ("sim:" + fileA()).toUtf8());
    dlportio::playingOutput().write(dataAddress, 5);
    QCOMPARE(dataOf(fileA()), 5);
    const dlportio::PlayingNow now = dlportio::playingNow();
    QCOMPARE(now.changed, false);
    QCOMPARE(now.parts, std::vector<std::string>{"sim:" + fileA().toStdString()});
}

void OutputSwitchTest::keepsAPartThatPlaysOn()
{
    const std::string both = "sim:" + fileA().toStdString() + "+sim:" + fileB().toStdString();
    std::string message;
    // Opening a.sim again would be refused: this process plays it.
    QVERIFY2(dlportio::prepareOutputs(both, message), message.c_str());

    // Until the switch, the old outputs play.
    dlportio::playingOutput().write(dataAddress, 6);
    QCOMPARE(dataOf(fileA()), 6);
    QCOMPARE(dataOf(fileB()), 0);

    QCOMPARE(dlportio::switchOutputs(), true);
    QCOMPARE(dlportio::switchOutputs(), false);  // nothing more prepared
    dlportio::playingOutput().write(dataAddress, 7);
    QCOMPARE(dataOf(fileA()), 7);
    QCOMPARE(dataOf(fileB()), 7);
    // The old set was a.sim alone, which plays on: nothing to let go of but the set.
    QCOMPARE(dlportio::closeRetiredOutputs(), true);
    QCOMPARE(dlportio::SimPort::playedBy(fileA().toStdString()).has_value(), true);

    const dlportio::PlayingNow now = dlportio::playingNow();
    QCOMPARE(now.setting, both);
    QCOMPARE(now.changed, true);
    QCOMPARE(now.parts.size(), std::size_t(2));
    const std::string state = dlportio::describeState(dlportio::chosenOutput(), now);
    QVERIFY2(state.find("setting=" + both + "\n") != std::string::npos, state.c_str());
    QVERIFY2(state.find("source=program\n") != std::string::npos, state.c_str());
    const std::string outputs = dlportio::describeOutputs(&now);
    QVERIFY2(outputs.find("setting=sim:" + fileB().toStdString() + "\ndriver=sim\nusable=1\nplaying=1\n")
                 != std::string::npos,
             outputs.c_str());
}

void OutputSwitchTest::closesWhatNoLongerPlays()
{
    std::string message;
    QVERIFY2(dlportio::prepareOutputs("sim:" + fileB().toStdString(), message), message.c_str());
    QCOMPARE(dlportio::switchOutputs(), true);
    // a.sim is still open until the old set is closed, off the port functions' thread.
    QCOMPARE(dlportio::SimPort::playedBy(fileA().toStdString()).has_value(), true);
    QCOMPARE(dlportio::closeRetiredOutputs(), true);
    QCOMPARE(dlportio::SimPort::playedBy(fileA().toStdString()).has_value(), false);
    QCOMPARE(dlportio::closeRetiredOutputs(), false);

    dlportio::playingOutput().write(dataAddress, 9);
    QCOMPARE(dataOf(fileB()), 9);
    QCOMPARE(dataOf(fileA()), 7);
}

void OutputSwitchTest::refusesWhatCannotPlay_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("said");

    QTest::newRow("malformed") << QStringLiteral("sacn:multicast?universe=0") << QStringLiteral("universe");
    QTest::newRow("no driver takes it") << QStringLiteral("usb:7") << QStringLiteral("usb:7");
    QTest::newRow("a file that cannot be made")
        << QStringLiteral("sim:/nonexistent-folder/x.sim") << QStringLiteral("/nonexistent-folder/x.sim");
    QTest::newRow("one part of two cannot play")
        << QStringLiteral("sim:%1+sim:/nonexistent-folder/x.sim") << QStringLiteral("/nonexistent-folder/x.sim");
}

void OutputSwitchTest::refusesWhatCannotPlay()
{
    QFETCH(QString, setting);
    QFETCH(QString, said);
    if (setting.contains(QStringLiteral("%1")))
        setting = setting.arg(fileB());
    const dlportio::PlayingNow before = dlportio::playingNow();
    std::string message;
    QCOMPARE(dlportio::prepareOutputs(setting.toStdString(), message), false);
    QVERIFY2(QString::fromStdString(message).contains(said), message.c_str());
    QCOMPARE(dlportio::switchOutputs(), false);
    QCOMPARE(dlportio::playingNow().setting, before.setting);
    // b.sim plays on, and was not let go on the way.
    dlportio::playingOutput().write(dataAddress, 10);
    QCOMPARE(dataOf(fileB()), 10);
}

// An sACN output that goes ends its stream: receivers let go of the universe
// at once instead of holding the last levels.
void OutputSwitchTest::endsTheStreamOfAnOutputThatGoes()
{
    UdpReceiver receiver;
    QVERIFY(receiver.isBound());
    receiver.keepOnly(isE131Data);
    const std::string withSacn =
        "sim:" + fileB().toStdString() + "+sacn:127.0.0.1:" + std::to_string(receiver.port()) + "?universe=9";
    std::string message;
    QVERIFY2(dlportio::prepareOutputs(withSacn, message), message.c_str());
    QCOMPARE(dlportio::switchOutputs(), true);
    QCOMPARE(dlportio::closeRetiredOutputs(), true);
    dlportio::playingOutput().write(dataAddress, 0x55);
    const QList<QByteArray> frames = receiver.receive(1);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(static_cast<unsigned char>(frames.first().at(126)), 255);  // lamp 1 lit: 0x55 has bit 0

    QVERIFY2(dlportio::prepareOutputs("sim:" + fileB().toStdString(), message), message.c_str());
    QCOMPARE(dlportio::switchOutputs(), true);
    QCOMPARE(dlportio::closeRetiredOutputs(), true);
    const QList<QByteArray> ends = receiver.receive(3);
    QCOMPARE(ends.size(), 3);
    for (const QByteArray &end : ends)
        QCOMPARE(static_cast<unsigned char>(end.at(112)), streamTerminated);
    QCOMPARE(dataOf(fileB()), 0x55);
}

namespace {

// The data values written to a simulated port from cursor on.
QList<int> dataWrites(const QString &file, std::uint64_t &cursor)
{
    auto opened = dlportio::SimPort::open(file.toStdString(), dlportio::SimPort::Access::ExistingOnly);
    QList<int> values;
    if (!opened.port)
        return values;
    for (const dlportio::RegisterWrite &write : opened.port->readWrites(cursor).writes) {
        if (write.address == dataAddress)
            values << write.value;
    }
    return values;
}

std::uint64_t writeCount(const QString &file)
{
    auto opened = dlportio::SimPort::open(file.toStdString(), dlportio::SimPort::Access::ExistingOnly);
    return opened.port ? opened.port->writeCount() : 0;
}

// Writes as the engine does, every millisecond, until stopped.
class Show
{
public:
    explicit Show(unsigned char value)
        : thread([this, value] {
              while (!stopping) {
                  dlportio::writePlaying(dataAddress, value);
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~Show()
    {
        stopping = true;
        thread.join();
    }

private:
    std::atomic<bool> stopping{false};
    std::thread thread;
};

const QList<int> lampsOneByOne{1, 2, 4, 8, 16, 32, 64, 128, 0};

} // namespace

// The output that plays takes only the test's writes meanwhile, and the
// show's again after.
void OutputSwitchTest::testsAPlayingOutputAlone()
{
    QCOMPARE(dlportio::playingNow().setting, "sim:" + fileB().toStdString());
    std::uint64_t cursor = writeCount(fileB());
    QList<int> seen;  // every data write from the cursor on, in order
    const auto showWrote = [&] {
        seen << dataWrites(fileB(), cursor);
        return !seen.isEmpty() && seen.last() == 0xFF;
    };
    dlportio::OutputTest test;
    {
        Show show(0xFF);
        QTRY_VERIFY(showWrote());
        test = dlportio::testOutput("sim:" + fileB().toStdString(), 80);
        seen.clear();
        seen << dataWrites(fileB(), cursor);
        // The show's writes until the test took the port, then nothing of the
        // show's between the test's lamps.
        const qsizetype start = seen.indexOf(1);
        QVERIFY(start >= 0);
        QCOMPARE(seen.mid(0, start), QList<int>(start, 0xFF));
        QCOMPARE(seen.mid(start, lampsOneByOne.size()), lampsOneByOne);
        QTRY_VERIFY(showWrote());  // and the show again after
    }
    QCOMPARE(test.problem.has_value(), false);
    QCOMPARE(test.polled, false);
    QCOMPARE(dlportio::describeOutputTest(test), std::string("lit=1\n"));
}

// An output that does not play is opened for the test and let go after; the
// show plays on on its own output.
void OutputSwitchTest::testsAnOutputThatDoesNotPlay()
{
    const QString other = dir.filePath(QStringLiteral("other.sim"));
    std::uint64_t showCursor = writeCount(fileB());
    Show show(0x0F);
    const dlportio::OutputTest test = dlportio::testOutput("sim:" + other.toStdString(), 80);
    QCOMPARE(test.problem.has_value(), false);
    std::uint64_t cursor = 0;
    QCOMPARE(dataWrites(other, cursor), lampsOneByOne);
    QCOMPARE(dlportio::SimPort::playedBy(other.toStdString()).has_value(), false);
    QVERIFY(dataWrites(fileB(), showCursor).size() > 10);
}

void OutputSwitchTest::saysWhetherTheArtNetNodeAnswers_data()
{
    QTest::addColumn<bool>("nodeThere");
    QTest::newRow("a node answers the poll") << true;
    QTest::newRow("nothing answers") << false;
}

void OutputSwitchTest::saysWhetherTheArtNetNodeAnswers()
{
    QFETCH(bool, nodeThere);
    ReplyFields fields;
    fields.ip = 0x7f000001;
    fields.shortName = "Bench node";
    FakeArtNetNode node({artPollReplyBytes(fields)});
    UdpReceiver silent;
    const quint16 port = nodeThere ? node.port() : silent.port();
    const std::string setting = "artnet:127.0.0.1:" + std::to_string(port);
    const dlportio::OutputTest test = dlportio::testOutput(setting, 16);
    QCOMPARE(test.problem.has_value(), false);
    QCOMPARE(test.polled, true);
    QCOMPARE(test.nodesAnswered, nodeThere ? 1 : 0);
    QCOMPARE(dlportio::describeOutputTest(test),
             "lit=1\npolled=127.0.0.1:" + std::to_string(port) + "\nanswered=" + (nodeThere ? "1" : "0") + "\n");
}

void OutputSwitchTest::cannotTestWhatCannotBeOpened()
{
    const dlportio::OutputTest test = dlportio::testOutput("sim:/nonexistent-folder/x.sim", 16);
    QVERIFY(test.problem.has_value());
    QVERIFY2(dlportio::describeOutputTest(test).find("reason=") == 0, dlportio::describeOutputTest(test).c_str());
    QCOMPARE(dlportio::testOutput("usb:7", 16).problem->reason, std::string("bad-setting"));
}

QTEST_GUILESS_MAIN(OutputSwitchTest)
#include "tst_outputswitch.moc"
