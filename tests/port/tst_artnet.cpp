// The Art-Net output: ArtDmx packets as the Art-Net 4 layout has them,
// received on the loopback interface; sequence numbers; the keep-alive repeat
// on a fake clock; a host where nothing listens.

#include "port/dmxnetwork.h"
#include "port/drivers.h"
#include "tests/port/dmxtestsupport.h"
#include "tests/port/udpreceiver.h"
#include "tests/support/privatenetwork.h"

#include <QTest>

using dlportio::NetworkDmxOutput;

class ArtNetTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void artDmxFieldByField_data();
    void artDmxFieldByField();
    void sequenceRunsFrom1To255AndSkips0();
    void lastFrameRepeatedWhileNothingChanges();
    void libraryThreadKeepsTheStreamAlive();
    void broadcastAddressIsAllowed();
    void hostWithoutReceiverIsReportedOnceUntilOver();

private:
    std::unique_ptr<NetworkDmxOutput> open(const QString &setting) { return rig.open(dlportio::openArtNet, setting); }

    OutputRig rig;
    std::shared_ptr<FakeTime> &time = rig.time;
    std::shared_ptr<QStringList> &reports = rig.reports;
};

// A broadcast goes to the network it is sent in: this one must be our own.
void ArtNetTest::initTestCase()
{
    const QString problem = privateNetworkProblem();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void ArtNetTest::artDmxFieldByField_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("data");
    QTest::addColumn<int>("packets");   // the control write sends only when indicator levels change
    QTest::addColumn<int>("subUni");
    QTest::addColumn<int>("net");
    QTest::addColumn<QByteArray>("levels");

    const int allLow = 11;
    QTest::newRow("defaults") << "" << allLow << 0xA5 << 1 << 0 << 0 << lampSlots(0xA5, 8);
    QTest::newRow("universe 4660 = Net 0x12, SubUni 0x34") << "?universe=4660" << allLow << 1 << 1 << 0x34 << 0x12
                                                           << lampSlots(1, 8);
    QTest::newRow("universe 32767, the highest") << "?universe=32767" << allLow << 0x80 << 1 << 0xff << 0x7f
                                                 << lampSlots(0x80, 8);
    QTest::newRow("channel 2: last channel 9, length even 10") << "?channel=2" << allLow << 0x80 << 1 << 0 << 0
                                                               << lampSlots(0x80, 10, 2);
    QTest::newRow("channel 10, level 128") << "?channel=10&level=128" << allLow << 0x03 << 1 << 0 << 0
                                           << lampSlots(0x03, 18, 10, 128);
    QTest::newRow("channel 505: the last eight of 512") << "?channel=505" << allLow << 0xff << 1 << 0 << 0
                                                        << lampSlots(0xff, 512, 505);

    QByteArray allHigh = lampSlots(0, 12);
    allHigh.replace(8, 4, QByteArray(4, char(255)));
    QTest::newRow("indicators all high") << "?indicators=1" << 4 << 0 << 2 << 0 << 0 << allHigh;
    QByteArray reverseAndSync = lampSlots(1, 12, 1, 60);
    reverseAndSync[8] = char(60);
    reverseAndSync[10] = char(60);
    QTest::newRow("indicators reverse and sync pulse, level 60") << "?indicators=1&level=60" << 14 << 1 << 2 << 0
                                                                 << 0 << reverseAndSync;
    QTest::newRow("indicators unchanged send nothing more") << "?indicators=1" << allLow << 2 << 1 << 0 << 0
                                                            << lampSlots(2, 12);
    QTest::newRow("indicator lines not sent without indicators=1") << "" << 4 << 2 << 1 << 0 << 0
                                                                   << lampSlots(2, 8);
}

void ArtNetTest::artDmxFieldByField()
{
    QFETCH(QString, options);
    QFETCH(int, control);
    QFETCH(int, data);
    QFETCH(int, packets);
    QFETCH(int, subUni);
    QFETCH(int, net);
    QFETCH(QByteArray, levels);

    UdpReceiver receiver;
    QVERIFY(receiver.isBound());
    auto output = open("artnet:" + receiver.address() + options);
    QVERIFY(output);
    output->write(890, control);
    output->write(888, data);
    const QList<QByteArray> received = receiver.receive(packets);
    QCOMPARE(received.size(), packets);
    const QByteArray packet = received.last();

    // ArtDmx, Art-Net 4: ID, OpCode (little-endian), ProtVer, Sequence,
    // Physical, SubUni, Net, Length (big-endian), Data.
    const QList<PacketField> layout{
        {"ID", 0, QByteArray("Art-Net\0", 8)},
        {"OpCode", 8, QByteArray("\x00\x50", 2)},
        {"ProtVerHi", 10, QByteArray(1, 0)},
        {"ProtVerLo", 11, QByteArray(1, 14)},
        {"Sequence", 12, QByteArray(1, char(packets))},
        {"Physical", 13, QByteArray(1, 0)},
        {"SubUni", 14, QByteArray(1, char(subUni))},
        {"Net", 15, QByteArray(1, char(net))},
        {"Length", 16, bigEndian16(levels.size())},
        {"Data", 18, levels},
    };
    const QStringList mismatches = fieldMismatches(packet, layout);
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join("; ")));
    QCOMPARE(packet.size(), 18 + levels.size());
    QCOMPARE(levels.size() % 2, 0);
    QCOMPARE(*reports, QStringList());
}

void ArtNetTest::sequenceRunsFrom1To255AndSkips0()
{
    UdpReceiver receiver;
    auto output = open("artnet:" + receiver.address());
    QVERIFY(output);
    constexpr int frames = 600;
    QList<int> sequences;
    for (int i = 0; i < frames; ++i) {
        output->write(888, i & 255);
        // A few at a time, so that the socket buffers never overflow.
        if (i % 50 == 49) {
            for (const QByteArray &packet : receiver.receive(50))
                sequences << byteAt(packet, 12);
        }
    }
    QList<int> expected;
    for (int i = 0; i < frames; ++i)
        expected << i % 255 + 1;
    QCOMPARE(sequences, expected);
}

void ArtNetTest::lastFrameRepeatedWhileNothingChanges()
{
    UdpReceiver receiver;
    auto output = open("artnet:" + receiver.address());
    QVERIFY(output);

    // Nothing written yet: nothing to repeat.
    time->nowNs += msNs(5000);
    QCOMPARE(output->keepAlive(), time->nowNs + NetworkDmxOutput::repeatAfterNs);

    const std::uint64_t start = time->nowNs;
    output->write(888, 0x0F);
    QCOMPARE(byteAt(receiver.next(), 12), 1);

    // A repeat is told from a write by its sequence number: the packet after
    // a keep-alive that sent nothing is the next write's.
    struct Step { std::uint64_t atMs; int write; int sequence; int data; };
    const Step steps[] = {
        {799, -1, -1, 0},       // not yet
        {800, -1, 2, 0x0F},     // the repeat, same levels
        {1599, -1, -1, 0},
        {1600, -1, 3, 0x0F},
        {1700, 0xF0, 4, 0xF0},  // a change goes out at once...
        {2499, -1, -1, 0},      // ...and the repeat counts from it
        {2500, -1, 5, 0xF0},
    };
    std::uint64_t lastSendNs = start;
    for (const Step &step : steps) {
        time->nowNs = start + msNs(step.atMs);
        if (step.write >= 0) {
            output->write(888, step.write);
        } else {
            // It asks to be asked again when the next repeat is due.
            const std::uint64_t askAgainNs = output->keepAlive();
            if (step.sequence >= 0)
                lastSendNs = time->nowNs;
            QCOMPARE(askAgainNs, lastSendNs + NetworkDmxOutput::repeatAfterNs);
        }
        if (step.sequence < 0)
            continue;
        lastSendNs = time->nowNs;
        const QByteArray packet = receiver.next();
        QCOMPARE(byteAt(packet, 12), step.sequence);
        QCOMPARE(packet.mid(18), lampSlots(step.data, 8));
    }
    output->write(888, 0x11);
    QCOMPARE(byteAt(receiver.next(), 12), 6);
}

void ArtNetTest::libraryThreadKeepsTheStreamAlive()
{
    UdpReceiver receiver;
    const std::string setting = "artnet:" + receiver.address().toStdString();
    const dlportio::Driver *driver = dlportio::driverFor(setting);
    QVERIFY(driver);
    QCOMPARE(QString(driver->name), QString("artnet"));
    dlportio::OutputProblem problem;
    std::unique_ptr<dlportio::Output> output = driver->open(setting, problem);
    QVERIFY2(output, problem.detail.c_str());

    output->write(888, 0x3C);
    const QByteArray first = receiver.next();
    // No further write: the library's own thread sends the frame again
    // within a second.
    const QByteArray repeat = receiver.next(3000);
    QCOMPARE(byteAt(first, 12), 1);
    QCOMPARE(byteAt(repeat, 12), 2);
    QCOMPARE(repeat.mid(18), first.mid(18));
    QCOMPARE(repeat.mid(18), lampSlots(0x3C, 8));
}

void ArtNetTest::broadcastAddressIsAllowed()
{
    UdpReceiver receiver(0, INADDR_ANY);
    auto output = open(QStringLiteral("artnet:127.255.255.255:%1?universe=7").arg(receiver.port()));
    QVERIFY(output);
    output->write(888, 0x42);
    const QByteArray packet = receiver.next();
    QCOMPARE(packet.mid(18), lampSlots(0x42, 8));
    QCOMPARE(byteAt(packet, 14), 7);
    QCOMPARE(*reports, QStringList());
}

void ArtNetTest::hostWithoutReceiverIsReportedOnceUntilOver()
{
    const quint16 port = unusedUdpPort();
    auto output = open(QStringLiteral("artnet:127.0.0.1:%1").arg(port));
    QVERIFY(output);

    // Each refusal comes back a send late: one line all the same.
    for (int i = 0; i < 40; ++i) {
        time->nowNs += msNs(10);
        output->write(888, i);
    }
    QCOMPARE(reports->size(), 1);
    QVERIFY2(reports->first().contains("Art-Net universe 0 to 127.0.0.1:" + QString::number(port)),
             qPrintable(reports->first()));
    QVERIFY2(reports->first().contains("refused") && reports->first().contains("nothing listens there"),
             qPrintable(reports->first()));

    // A receiver comes: the frames reach it at once, the first too, although
    // it meets the refusal of the last send before; the fault is over after
    // two seconds without a refusal.
    UdpReceiver receiver(port);
    QVERIFY(receiver.isBound());
    time->nowNs += msNs(10);
    output->write(888, 0x54);
    output->write(888, 0x55);
    const QList<QByteArray> reached = receiver.receive(2, 1000);
    QCOMPARE(reached.size(), 2);
    QCOMPARE(reached.first().mid(18), lampSlots(0x54, 8));
    QCOMPARE(reached.last().mid(18), lampSlots(0x55, 8));
    time->nowNs += msNs(1900);
    output->write(888, 0x56);
    QCOMPARE(reports->size(), 1);
    time->nowNs += msNs(200);
    output->write(888, 0x57);
    QCOMPARE(reports->size(), 2);
    QVERIFY2(reports->last().contains("a receiver listens there now"), qPrintable(reports->last()));
    for (int i = 0; i < 20; ++i) {
        time->nowNs += msNs(10);
        output->write(888, i);
    }
    QCOMPARE(reports->size(), 2);
}

QTEST_GUILESS_MAIN(ArtNetTest)
#include "tst_artnet.moc"
