// Art-Net and sACN to a host where nothing listens: the kernel fails the send
// after each refused datagram, and that frame must still go out. What is on
// the wire is seen by a receiver that comes and goes on the port between
// frames: every frame sent while it is there reaches it, although each meets
// the refusal of the frame before. One line when the refusals start, one when
// they are over.

#include "port/dmxnetwork.h"
#include "tests/port/dmxtestsupport.h"
#include "tests/port/udpreceiver.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

using dlportio::NetworkDmxOutput;

using Opener = std::unique_ptr<NetworkDmxOutput> (*)(const std::string &, dlportio::Clock, dlportio::Reporter,
                                                     dlportio::OutputProblem &);
Q_DECLARE_METATYPE(Opener)

class DmxRefusalsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFrameGoesOutWhileNothingListens_data();
    void everyFrameGoesOutWhileNothingListens();

private:
    QTemporaryDir configHome;
};

void DmxRefusalsTest::initTestCase()
{
    QVERIFY(configHome.isValid());
    // The sACN output keeps its CID here, not in the user's configuration.
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
}

void DmxRefusalsTest::everyFrameGoesOutWhileNothingListens_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<Opener>("opener");
    QTest::addColumn<QString>("name");           // how the messages name the output
    QTest::addColumn<int>("sequenceAt");         // the sequence number's byte
    QTest::addColumn<int>("firstSequence");      // that of the first frame
    QTest::addColumn<int>("levelsAt");           // the first slot's byte

    QTest::newRow("Art-Net") << "artnet" << Opener(dlportio::openArtNet) << "Art-Net universe 0" << 12 << 1 << 18;
    QTest::newRow("sACN") << "sacn" << Opener(dlportio::openSacn) << "sACN universe 1" << 111 << 0 << 126;
}

void DmxRefusalsTest::everyFrameGoesOutWhileNothingListens()
{
    QFETCH(QString, scheme);
    QFETCH(Opener, opener);
    QFETCH(QString, name);
    QFETCH(int, sequenceAt);
    QFETCH(int, firstSequence);
    QFETCH(int, levelsAt);

    OutputRig rig;
    const quint16 port = unusedUdpPort();
    auto output = rig.open(opener, QStringLiteral("%1:127.0.0.1:%2").arg(scheme).arg(port));
    QVERIFY(output);

    constexpr int rounds = 25;
    QList<int> sequences;
    for (int round = 0; round < rounds; ++round) {
        // Nothing listens: this frame is refused, and the refusal fails the next send.
        rig.time->nowNs += msNs(10);
        output->write(888, 2 * round);

        UdpReceiver receiver(port);
        QVERIFY2(receiver.isBound(), "the port was taken meanwhile");
        rig.time->nowNs += msNs(10);
        const int levels = 2 * round + 1;
        output->write(888, levels);
        // Only this frame counts; the one before may still come, should the
        // kernel deliver it late.
        std::optional<int> sequence;
        while (!sequence) {
            const QByteArray packet = receiver.next(1000);
            if (packet.isEmpty())
                break;
            if (packet.mid(levelsAt, 8) == lampSlots(levels, 8))
                sequence = byteAt(packet, sequenceAt);
        }
        QVERIFY2(sequence, qPrintable(QStringLiteral("the frame of round %1 did not go out").arg(round)));
        sequences << *sequence;
    }
    // Each frame was built once, with the next sequence number: the one that
    // met the refusal went out as it was.
    QList<int> expected;
    for (int round = 0; round < rounds; ++round)
        expected << firstSequence + 2 * round + 1;
    QCOMPARE(sequences, expected);

    const QString target = QStringLiteral("%1 to 127.0.0.1:%2").arg(name).arg(port);
    QCOMPARE(rig.reports->size(), 1);
    QCOMPARE(rig.reports->first(), target + ": Connection refused; nothing listens there, and the frames go on out "
                                            "for a receiver that comes");

    // A receiver stays: after two seconds without a refusal, one line says so.
    UdpReceiver receiver(port);
    QVERIFY(receiver.isBound());
    for (int step = 0; step <= 21; ++step) {
        output->write(888, step);
        rig.time->nowNs += msNs(100);
    }
    QCOMPARE(*rig.reports, QStringList({rig.reports->first(), target + ": a receiver listens there now (the fault "
                                                                        "\"Connection refused\" is over)"}));
}

QTEST_GUILESS_MAIN(DmxRefusalsTest)
#include "tst_dmxrefusals.moc"
