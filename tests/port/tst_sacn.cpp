// The sACN output: E1.31 data and termination packets as the standard lays
// out their root, framing and DMP layers, received on the loopback interface
// and on a multicast group; sequence numbers per universe; the CID kept in the
// library's configuration; the stream ended at process exit.

#include "port/dmxnetwork.h"
#include "port/portchoice.h"
#include "port/sacn.h"
#include "tests/port/dmxtestsupport.h"
#include "tests/port/udpreceiver.h"
#include "tests/support/privatenetwork.h"

#include <QFile>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using dlportio::NetworkDmxOutput;

namespace {

constexpr int packetSize = 638;
constexpr int streamTerminated = 0x40;

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QByteArray cidBytes(const dlportio::SacnCid &cid)
{
    return QByteArray(reinterpret_cast<const char *>(cid.data()), int(cid.size()));
}

QByteArray hostName()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return QByteArray(name);
}

// A receiver of a unicast output's frames, which passes over the universe
// discovery packets that the output sends to the same receiver.
struct DataPacketReceiver : UdpReceiver
{
    DataPacketReceiver()
    {
        keepOnly([](const QByteArray &packet) { return packet.mid(18, 4) == QByteArray("\0\0\0\x04", 4); });
    }
};

int universeOf(const QByteArray &packet)
{
    return byteAt(packet, 113) << 8 | byteAt(packet, 114);
}

} // namespace

class SacnTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dataPacketFieldByField_data();
    void dataPacketFieldByField();
    void finishSendsThreeTerminationPackets();
    void destroyingAnOutputEndsItsStream();
    void nothingToEndBeforeTheFirstFrame();
    void sequencePerUniverseAcrossOutputs();
    void sequenceWrapsAfter255();
    void multicastGoesToTheUniverseGroup();
    void universeDiscoveryEveryTenSeconds_data();
    void universeDiscoveryEveryTenSeconds();
    void exitEndsTheStreamWithTheKeptCid();
    void cidIsMadeOnceAndKept_data();
    void cidIsMadeOnceAndKept();
    void unwritableConfigurationGivesAFreshCidAndOneLine();
    void sourceNameIsCutBetweenCharacters_data();
    void sourceNameIsCutBetweenCharacters();
    void multicastGroupOfAUniverse_data();
    void multicastGroupOfAUniverse();

private:
    std::unique_ptr<NetworkDmxOutput> open(const QString &setting) { return rig.open(dlportio::openSacn, setting); }

    QTemporaryDir configHome;
    OutputRig rig;
    std::shared_ptr<FakeTime> &time = rig.time;
    std::shared_ptr<QStringList> &reports = rig.reports;
};

void SacnTest::initTestCase()
{
    // The multicast test joins a group and sends to it: in our own network only.
    const QString problem = privateNetworkProblem();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(configHome.isValid());
    // Before the first sACN output: the CID is taken from here once.
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
}

void SacnTest::dataPacketFieldByField_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("data");
    QTest::addColumn<int>("packets");
    QTest::addColumn<int>("universe");
    QTest::addColumn<int>("priority");
    QTest::addColumn<QByteArray>("levels");

    QTest::newRow("defaults: universe 1, priority 100") << "" << 11 << 0xA5 << 1 << 1 << 100
                                                        << lampSlots(0xA5, 512);
    QTest::newRow("universe 63999, priority 200") << "?universe=63999&priority=200" << 11 << 0x01 << 1 << 63999
                                                  << 200 << lampSlots(0x01, 512);
    QTest::newRow("priority 0") << "?priority=0&universe=300" << 11 << 0x81 << 1 << 300 << 0 << lampSlots(0x81, 512);
    QTest::newRow("channel 505, level 1") << "?channel=505&level=1&universe=2" << 11 << 0xff << 1 << 2 << 100
                                          << lampSlots(0xff, 512, 505, 1);
    QByteArray indicators = lampSlots(0x10, 512, 100, 200);
    indicators.replace(107, 4, QByteArray(4, char(200)));
    QTest::newRow("indicators on channels 108 to 111") << "?channel=100&level=200&indicators=1&universe=3" << 4
                                                       << 0x10 << 2 << 3 << 100 << indicators;
}

void SacnTest::dataPacketFieldByField()
{
    QFETCH(QString, options);
    QFETCH(int, control);
    QFETCH(int, data);
    QFETCH(int, packets);
    QFETCH(int, universe);
    QFETCH(int, priority);
    QFETCH(QByteArray, levels);

    DataPacketReceiver receiver;
    auto output = open("sacn:" + receiver.address() + options);
    QVERIFY(output);
    output->write(890, control);
    output->write(888, data);
    const QList<QByteArray> received = receiver.receive(packets);
    QCOMPARE(received.size(), packets);
    const QByteArray packet = received.last();

    const auto cid = dlportio::parseCid(
        readText(configHome.filePath("DLPortIO/port.conf")).section("sacn-cid=", 1).section('\n', 0, 0).toStdString());
    QVERIFY2(cid, "no CID in the library's configuration file");
    QByteArray sourceName = "tst_sacn on " + hostName();
    sourceName.append(QByteArray(64 - sourceName.size(), '\0'));

    const QList<PacketField> layout{
        // Root layer
        {"Preamble Size", 0, QByteArray("\x00\x10", 2)},
        {"Post-amble Size", 2, QByteArray("\x00\x00", 2)},
        {"ACN Packet Identifier", 4, QByteArray("ASC-E1.17\0\0\0", 12)},
        {"Root Flags and Length", 16, bigEndian16(0x7000 | (packetSize - 16))},
        {"Root Vector", 18, QByteArray("\x00\x00\x00\x04", 4)},
        {"CID", 22, cidBytes(*cid)},
        // Framing layer
        {"Framing Flags and Length", 38, bigEndian16(0x7000 | (packetSize - 38))},
        {"Framing Vector", 40, QByteArray("\x00\x00\x00\x02", 4)},
        {"Source Name", 44, sourceName},
        {"Priority", 108, QByteArray(1, char(priority))},
        {"Synchronization Address", 109, QByteArray("\x00\x00", 2)},
        {"Options", 112, QByteArray(1, 0)},
        {"Universe", 113, bigEndian16(universe)},
        // DMP layer
        {"DMP Flags and Length", 115, bigEndian16(0x7000 | (packetSize - 115))},
        {"DMP Vector", 117, QByteArray(1, 0x02)},
        {"Address Type and Data Type", 118, QByteArray(1, char(0xa1))},
        {"First Property Address", 119, QByteArray("\x00\x00", 2)},
        {"Address Increment", 121, QByteArray("\x00\x01", 2)},
        {"Property Value Count", 123, bigEndian16(513)},
        {"START Code", 125, QByteArray(1, 0)},
        {"Property Values", 126, levels},
    };
    const QStringList mismatches = fieldMismatches(packet, layout);
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join("; ")));
    QCOMPARE(packet.size(), packetSize);
    // Sequence numbers of one universe count on from packet to packet.
    QCOMPARE(byteAt(packet, 111), (byteAt(received.first(), 111) + packets - 1) & 255);
    QCOMPARE(*reports, QStringList());
}

void SacnTest::finishSendsThreeTerminationPackets()
{
    DataPacketReceiver receiver;
    auto output = open("sacn:" + receiver.address() + "?universe=20");
    QVERIFY(output);
    output->write(888, 0x24);
    const QByteArray last = receiver.next();
    output->finish();
    const QList<QByteArray> ends = receiver.receive(3);
    QCOMPARE(ends.size(), 3);
    for (int i = 0; i < ends.size(); ++i) {
        QCOMPARE(byteAt(ends[i], 112), streamTerminated);
        QCOMPARE(byteAt(ends[i], 111), (byteAt(last, 111) + 1 + i) & 255);
        QCOMPARE(universeOf(ends[i]), 20);
        // Everything but the sequence and the option as in the last frame.
        QCOMPARE(ends[i].mid(0, 111), last.mid(0, 111));
        QCOMPARE(ends[i].mid(113), last.mid(113));
    }
    // The stream is over: later writes and the end of the output send nothing.
    output->write(888, 0x25);
    QCOMPARE(output->keepAlive(), UINT64_MAX);  // never again
    output.reset();
    QCOMPARE(receiver.receive(1, 300).size(), 0);
}

void SacnTest::destroyingAnOutputEndsItsStream()
{
    DataPacketReceiver receiver;
    auto output = open("sacn:" + receiver.address() + "?universe=21");
    QVERIFY(output);
    output->write(888, 0x01);
    QCOMPARE(receiver.receive(1).size(), 1);
    output.reset();
    const QList<QByteArray> ends = receiver.receive(3);
    QCOMPARE(ends.size(), 3);
    for (const QByteArray &end : ends)
        QCOMPARE(byteAt(end, 112), streamTerminated);
}

void SacnTest::nothingToEndBeforeTheFirstFrame()
{
    DataPacketReceiver receiver;
    auto output = open("sacn:" + receiver.address() + "?universe=22");
    QVERIFY(output);
    output->write(890, 4);  // no indicators: not a frame
    output->finish();
    QCOMPARE(receiver.receive(1, 300).size(), 0);
}

void SacnTest::sequencePerUniverseAcrossOutputs()
{
    DataPacketReceiver first;
    DataPacketReceiver second;
    DataPacketReceiver other;
    auto a = open("sacn:" + first.address() + "?universe=40");
    auto b = open("sacn:" + second.address() + "?universe=40");
    auto c = open("sacn:" + other.address() + "?universe=41");
    QVERIFY(a && b && c);

    QList<int> sequences;
    QList<int> otherSequences;
    for (int i = 0; i < 10; ++i) {
        a->write(888, i);
        sequences << byteAt(first.next(), 111);
        c->write(888, i);
        otherSequences << byteAt(other.next(), 111);
        b->write(888, i);
        sequences << byteAt(second.next(), 111);
    }
    for (int i = 1; i < sequences.size(); ++i)
        QCOMPARE(sequences[i], (sequences[0] + i) & 255);
    for (int i = 1; i < otherSequences.size(); ++i)
        QCOMPARE(otherSequences[i], (otherSequences[0] + i) & 255);
}

void SacnTest::sequenceWrapsAfter255()
{
    DataPacketReceiver receiver;
    auto output = open("sacn:" + receiver.address() + "?universe=42");
    QVERIFY(output);
    QList<int> sequences;
    for (int i = 0; i < 300; ++i) {
        output->write(888, i & 255);
        sequences << byteAt(receiver.next(), 111);
    }
    QVERIFY(sequences.contains(255));
    for (int i = 1; i < sequences.size(); ++i)
        QCOMPARE(sequences[i], (sequences[i - 1] + 1) & 255);
}

void SacnTest::multicastGoesToTheUniverseGroup()
{
    const quint16 port = unusedUdpPort();
    UdpReceiver group(port, INADDR_ANY, dlportio::sacnMulticastGroup(258));
    QVERIFY2(group.isBound(), "cannot join 239.255.1.2 (this test needs a route for multicast)");
    auto output = open(QStringLiteral("sacn:multicast:%1?universe=258").arg(port));
    QVERIFY(output);
    output->write(888, 0x99);
    const QByteArray packet = group.next();
    QCOMPARE(universeOf(packet), 258);
    QCOMPARE(packet.mid(126, 8), lampSlots(0x99, 8));
    QCOMPARE(*reports, QStringList());
}

void SacnTest::universeDiscoveryEveryTenSeconds_data()
{
    QTest::addColumn<bool>("multicast");
    QTest::addColumn<int>("universe");
    QTest::newRow("unicast: to its receiver") << false << 1;
    QTest::newRow("multicast: to the discovery universe's group") << true << 63999;
}

void SacnTest::universeDiscoveryEveryTenSeconds()
{
    QFETCH(bool, multicast);
    QFETCH(int, universe);

    // The discovery packets alone: the unicast receiver passes over the frames.
    const quint16 port = unusedUdpPort();
    UdpReceiver discovery(port, multicast ? INADDR_ANY : INADDR_LOOPBACK,
                          multicast ? dlportio::sacnMulticastGroup(64214) : 0);
    QVERIFY2(discovery.isBound(), "cannot listen for universe discovery");
    discovery.keepOnly([](const QByteArray &packet) { return packet.mid(18, 4) == QByteArray("\0\0\0\x08", 4); });
    const QString host = multicast ? "multicast" : "127.0.0.1";
    auto output = open(QStringLiteral("sacn:%1:%2?universe=%3").arg(host).arg(port).arg(universe));
    QVERIFY(output);

    // Nothing before the first frame; one with it; the next ten seconds
    // after, whether a write or the keep-alive sends the frame beside it.
    QCOMPARE(discovery.receive(1, 200).size(), 0);
    const std::uint64_t start = time->nowNs;
    output->write(888, 0x01);
    const QByteArray packet = discovery.next();

    // E1.31 universe discovery: root layer (VECTOR_ROOT_E131_EXTENDED), framing
    // layer (VECTOR_E131_EXTENDED_DISCOVERY, source name, reserved), universe
    // discovery layer (VECTOR_UNIVERSE_DISCOVERY_UNIVERSE_LIST, page, last
    // page, the universes).
    const dlportio::SacnCid cid = dlportio::keptCid(configHome.filePath("DLPortIO/port.conf").toStdString(),
                                                    [](const std::string &) {});
    QByteArray sourceName = "tst_sacn on " + hostName();
    sourceName = sourceName.left(63).leftJustified(64, '\0');
    const QList<PacketField> layout{
        {"Preamble Size", 0, QByteArray("\x00\x10", 2)},
        {"Post-amble Size", 2, QByteArray(2, 0)},
        {"ACN Packet Identifier", 4, QByteArray("ASC-E1.17\0\0\0", 12)},
        {"Root Flags and Length", 16, bigEndian16(0x7000 | (122 - 16))},
        {"Root Vector", 18, QByteArray("\0\0\0\x08", 4)},
        {"CID", 22, cidBytes(cid)},
        {"Framing Flags and Length", 38, bigEndian16(0x7000 | (122 - 38))},
        {"Framing Vector", 40, QByteArray("\0\0\0\x02", 4)},
        {"Source Name", 44, sourceName},
        {"Reserved", 108, QByteArray(4, 0)},
        {"Discovery Flags and Length", 112, bigEndian16(0x7000 | (122 - 112))},
        {"Discovery Vector", 114, QByteArray("\0\0\0\x01", 4)},
        {"Page", 118, QByteArray(1, 0)},
        {"Last Page", 119, QByteArray(1, 0)},
        {"Universes", 120, bigEndian16(universe)},
    };
    const QStringList mismatches = fieldMismatches(packet, layout);
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join("; ")));
    QCOMPARE(packet.size(), 122);

    time->nowNs = start + msNs(9999);
    output->write(888, 0x02);
    QCOMPARE(output->keepAlive(), time->nowNs + NetworkDmxOutput::repeatAfterNs);
    QCOMPARE(discovery.receive(1, 200).size(), 0);
    time->nowNs = start + msNs(10000);
    output->keepAlive();  // no write since: the keep-alive repeat
    QCOMPARE(discovery.receive(1, 200).size(), 0);
    time->nowNs = start + msNs(10800);
    output->keepAlive();
    QCOMPARE(discovery.next(), packet);
    output->finish();
    QCOMPARE(discovery.receive(1, 200).size(), 0);
    QCOMPARE(*reports, QStringList());
}

void SacnTest::exitEndsTheStreamWithTheKeptCid()
{
    DataPacketReceiver receiver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DLPORTIO_PORT", "sacn:" + receiver.address() + "?universe=77");
    environment.insert("XDG_CONFIG_HOME", configHome.path());
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(DLPORTIO_PROBE, {DLPORTIO_LIBRARY, "w888=3", "r889"});
    QVERIFY2(probe.waitForFinished(10000), "the program did not end: the exit hook must not hold it up");
    QCOMPARE(probe.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
             QStringList({"w888=3", "r889=127"}));
    QCOMPARE(probe.readAllStandardError(), QByteArray());

    const QList<QByteArray> packets = receiver.receive(4);
    QCOMPARE(packets.size(), 4);
    QCOMPARE(byteAt(packets[0], 112), 0);
    QCOMPARE(packets[0].mid(126, 8), lampSlots(3, 8));
    for (int i = 1; i < 4; ++i) {
        QCOMPARE(byteAt(packets[i], 112), streamTerminated);
        QCOMPARE(byteAt(packets[i], 111), (byteAt(packets[0], 111) + i) & 255);
    }
    // The other process took the CID that this one keeps: one per installation.
    auto here = open("sacn:" + receiver.address());
    QVERIFY(here);
    here->write(888, 1);
    QCOMPARE(receiver.next().mid(22, 16), packets[0].mid(22, 16));
}

void SacnTest::cidIsMadeOnceAndKept_data()
{
    QTest::addColumn<QByteArray>("before");  // the configuration file; "<none>": absent
    QTest::addColumn<bool>("kept");          // the CID found is the one written before
    QTest::addColumn<QString>("port");       // what the port= line still says

    const QByteArray cid = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f0";
    QTest::newRow("no file") << QByteArray("<none>") << false << "";
    QTest::newRow("port line without newline") << QByteArray("port=sim") << false << "sim";
    QTest::newRow("kept one") << "port=/dev/parport0\nsacn-cid=" + cid + "\n" << true << "/dev/parport0";
    QTest::newRow("blanks and a comment") << "  sacn-cid = " + cid + "  # ours\n" << true << "";
    QTest::newRow("malformed one is passed over") << QByteArray("sacn-cid=0f1e2d3c-4b5a\nport=sim\n") << false
                                                  << "sim";
    QTest::newRow("commented one does not count") << "#sacn-cid=" + cid + "\n" << false << "";
}

void SacnTest::cidIsMadeOnceAndKept()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, kept);
    QFETCH(QString, port);

    QTemporaryDir dir;
    const QString path = dir.filePath("DLPortIO/port.conf");
    if (before != "<none>") {
        QVERIFY(QDir(dir.path()).mkpath("DLPortIO"));
        writeText(path, before);
    }
    QStringList lines;
    const auto report = [&](const std::string &line) { lines << QString::fromStdString(line); };

    const dlportio::SacnCid first = dlportio::keptCid(path.toStdString(), report);
    const QString afterFirst = readText(path);
    const dlportio::SacnCid second = dlportio::keptCid(path.toStdString(), report);
    QCOMPARE(cidBytes(second), cidBytes(first));
    QCOMPARE(readText(path), afterFirst);  // made once
    QCOMPARE(lines, QStringList());

    QCOMPARE(QString::fromStdString(dlportio::cidText(first)) == "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f0", kept);
    if (!kept) {
        QCOMPARE(first[6] >> 4, 4);        // version 4: random
        QCOMPARE(first[8] & 0xc0, 0x80);   // RFC 4122 variant
        QVERIFY(afterFirst.startsWith(QString::fromUtf8(before == "<none>" ? QByteArray() : before)));
        QVERIFY(afterFirst.contains("\nsacn-cid=" + QString::fromStdString(dlportio::cidText(first)) + "\n"));
    }
    const auto configured = dlportio::configuredPort(afterFirst.toStdString());
    QCOMPARE(QString::fromStdString(configured.value_or("")), port);
}

void SacnTest::unwritableConfigurationGivesAFreshCidAndOneLine()
{
    QTemporaryDir dir;
    // A file where the directory should be: no mode bits keep root out, this does.
    writeText(dir.filePath("config"), "not a directory");
    const QString path = dir.filePath("config/DLPortIO/port.conf");
    QStringList lines;
    const auto report = [&](const std::string &line) { lines << QString::fromStdString(line); };

    const dlportio::SacnCid cid = dlportio::keptCid(path.toStdString(), report);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains("cannot keep the sACN CID in " + path), qPrintable(lines.first()));
    QCOMPARE(cid[6] >> 4, 4);
    QVERIFY(cidBytes(cid) != QByteArray(16, '\0'));
}

void SacnTest::sourceNameIsCutBetweenCharacters_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("name");

    QTest::newRow("short") << "lumora" << "stage-pc" << "lumora on stage-pc";
    QTest::newRow("63 bytes exactly") << "p" << QString(58, 'h') << "p on " + QString(58, 'h');
    QTest::newRow("ASCII cut at 63") << "lumora" << QString(80, 'x') << "lumora on " + QString(53, 'x');
    // Two-byte letters: 10 bytes of "lumora on ", then 26 letters fill 62
    // bytes; the 27th would end at byte 64.
    QTest::newRow("Cyrillic cut before a letter") << "lumora" << QString(40, QChar(0x043B)) << "lumora on " + QString(26, QChar(0x043B));
}

void SacnTest::sourceNameIsCutBetweenCharacters()
{
    QFETCH(QString, program);
    QFETCH(QString, host);
    QFETCH(QString, name);
    const std::string made = dlportio::sacnSourceName(program.toStdString(), host.toStdString());
    QVERIFY(made.size() <= 63);
    QCOMPARE(QString::fromStdString(made), name);
}

void SacnTest::multicastGroupOfAUniverse_data()
{
    QTest::addColumn<int>("universe");
    QTest::addColumn<QString>("group");
    QTest::newRow("1") << 1 << "239.255.0.1";
    QTest::newRow("258") << 258 << "239.255.1.2";
    QTest::newRow("63999") << 63999 << "239.255.249.255";
}

void SacnTest::multicastGroupOfAUniverse()
{
    QFETCH(int, universe);
    QFETCH(QString, group);
    const std::uint32_t address = dlportio::sacnMulticastGroup(universe);
    QCOMPARE(QStringLiteral("%1.%2.%3.%4").arg(address >> 24).arg(address >> 16 & 255).arg(address >> 8 & 255)
                 .arg(address & 255),
             group);
}

QTEST_GUILESS_MAIN(SacnTest)
#include "tst_sacn.moc"
