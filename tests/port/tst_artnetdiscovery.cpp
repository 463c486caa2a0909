// Art-Net discovery and good manners: the readers of ArtPoll and ArtPollReply
// against what the network may send; the answers of one node's parts gathered
// into one node, and the bounds of their list against forged answers; the
// library's export, the program's loader and lumora-port discover artnet
// against nodes on the loopback interface, a flooding one too; the answer an
// Art-Net output gives to a poll, as Wireshark's dissector reads it.

#include "loader/portlibraryinfo.h"
#include "port/artnet.h"
#include "port/artnetdiscovery.h"
#include "port/dlportioinfo.h"
#include "port/dmxnetwork.h"
#include "tests/port/artnetnodes.h"
#include "tests/port/dmxtestsupport.h"
#include "tests/port/toolrun.h"
#include "tests/port/udpreceiver.h"
#include "tests/support/privatenetwork.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

namespace {

// The pointer borrows the packet's own storage, so it holds only while that QByteArray lives
// unchanged; pass a named array, not a temporary kept beyond the statement.
const auto *bytesOf(const QByteArray &packet)
{
    return reinterpret_cast<const unsigned char *>(packet.constData());
}

// Gives an empty optional when the reader refuses the packet, so callers test it before looking
// inside.
std::optional<dlportio::ArtPollReply> parsed(const QByteArray &packet)
{
    return dlportio::parseArtPollReply(bytesOf(packet), std::size_t(packet.size()));
}

quint32 ipv4(const char *text)
{
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return ntohl(address.s_addr);
}

// A node of two ports that output universes 0x357 and 0x359.
ReplyFields twoPortNode()
{
    ReplyFields fields;
    fields.ip = ipv4("10.0.0.7");
    fields.shortName = "Dimmer 7";
    fields.longName = "Dimmer rack 7, stage left";
    // Net, SubNet and the port's switch make up the universe as net * 256 + subNet * 16 + switch.
    // Here 3, 5 and 7 give 0x357 (855), and the second port's 9 gives 0x359 (857).
    fields.net = 3;
    fields.subNet = 5;
    fields.numPorts = 2;
    // Bit 0x80 marks a port that outputs from Art-Net, 0x40 one that inputs to it.
    fields.portTypes = {0x80, 0x80, 0, 0};
    fields.swOut = {7, 9, 0, 0};
    return fields;
}

using DiscoverArtNet = int (*)(const char *, int, char *, size_t);

// An answer as the collector takes it: its bytes and where it came from.
struct Sent
{
    // May differ from the address the reply claims for itself; the forged rows of
    // listOfNodesIsBounded rest on that difference.
    quint32 sender;
    QByteArray reply;
};

// Gives every reply the same sender, whatever address the fields claim, so that one hostile sender
// can speak for another node.
QList<Sent> everyUniverse(quint32 sender, const ReplyFields &fields)
{
    QList<Sent> answers;
    for (const QByteArray &reply : everyUniverseReplies(fields))
        answers.append({sender, reply});
    return answers;
}

// A node of one output port that answers from its own address.
Sent plainNode(quint32 address, const QByteArray &shortName = "Spare")
{
    // The port fields keep their defaults; the blocks expected for such a node below have an empty
    // universes line.
    ReplyFields fields;
    fields.ip = address;
    fields.shortName = shortName;
    // Sender and claimed address agree here. Tests that want another sender take the reply alone
    // and pair it with an address of their own.
    return {address, artPollReplyBytes(fields)};
}

// Builds the list as it stands after "universes=": numbers with one space between them and none at
// the end, so universeNumbers(0, 3) is "0 1 2".
QByteArray universeNumbers(int first, int count)
{
    QByteArrayList numbers;
    for (int universe = first; universe < first + count; ++universe)
        numbers << QByteArray::number(universe);
    return numbers.join(' ');
}

// The export's text in its blocks, each with its last line break.
QByteArrayList blocksOf(const QByteArray &text)
{
    QByteArrayList blocks;
    qsizetype start = 0;
    // A blank line parts two blocks, which shows as two line breaks in a row. For "a\n\nb\n" the
    // pair is found at 1: the block takes bytes 0 and 1, its own line break included, and the next
    // search starts at 3.
    for (qsizetype end = text.indexOf("\n\n"); end >= 0; end = text.indexOf("\n\n", start)) {
        blocks << text.mid(start, end + 1 - start);
        start = end + 2;
    }
    // Without this test a text that ends in a blank line would yield an empty block at the end; an
    // empty text yields no blocks at all.
    if (start < text.size())
        blocks << text.mid(start);
    return blocks;
}

// The export writes universes in decimal: 0x357 is 855 and 0x359 is 857.
const QByteArray twoPortNodeBlock = "address=10.0.0.7\nshort-name=Dimmer 7\nlong-name=Dimmer rack 7, stage left\n"
                                    "universes=855 857\n";

} // namespace

// Lets a test's data table hold a list of answers as a column. The macro must stand outside any
// namespace, and before the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(QList<Sent>)

class ArtNetDiscoveryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void artPollIsTold_data();
    void artPollIsTold();
    void pollReplyReader_data();
    void pollReplyReader();
    void answersOfOneNodeAreOneNode();
    void listOfNodesIsBounded_data();
    void listOfNodesIsBounded();
    void floodingNodeLeavesTheRealOneListed();
    void libraryExportListsNodes_data();
    void libraryExportListsNodes();
    void libraryExportRefusesWhatCannotBePolled_data();
    void libraryExportRefusesWhatCannotBePolled();
    void toolPrintsOneLinePerNode();
    void toolSaysWhatItCouldNotList();
    void outputAnswersPollAsController();
    void framesToALocalNodeAreNotTakenByTheAnswer();
    void pollReplyAsWiresharkReadsIt();

private:
    // Set once by initTestCase. Qt Test runs no test function when initTestCase fails, so the
    // tests call it without checking for null.
    DiscoverArtNet discoverArtNet = nullptr;
};

// Polls go to broadcast addresses: the network must be our own.
void ArtNetDiscoveryTest::initTestCase()
{
    const QString problem = privateNetworkProblem();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // RTLD_NOW resolves the library's symbols at load, so a missing one fails here and not in the
    // middle of a test. The handle is not closed, which keeps the function pointer good for the
    // whole run.
    void *library = dlopen(DLPORTIO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(library, dlerror());
    // dlsym knows nothing of the signature. DiscoverArtNet must be kept in step with the export by
    // hand: address, time in milliseconds, buffer and its size.
    discoverArtNet = reinterpret_cast<DiscoverArtNet>(dlsym(library, "DlPortDiscoverArtNet"));
    QVERIFY2(discoverArtNet, "libDLPortIO.so does not export DlPortDiscoverArtNet");
}

void ArtNetDiscoveryTest::artPollIsTold_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("isPoll");

    const QByteArray poll = artPollBytes();
    QTest::newRow("Art-Net 4 poll") << poll << true;
    // The constructor copies the 14 bytes within this statement, while what buildArtPoll returned
    // still exists.
    QTest::newRow("our own poll") << QByteArray(reinterpret_cast<const char *>(dlportio::buildArtPoll().data()), 14)
                                  << true;
    // Twelve bytes are the ID (8), the OpCode (2) and the protocol version (2). That is the least
    // a poll may have, as the row cut to ten shows.
    QTest::newRow("older poll without DiagPriority (12 bytes)") << poll.left(12) << true;
    QTest::newRow("longer poll of a later version") << poll + QByteArray(8, '\0') << true;
    QTest::newRow("cut after the OpCode") << poll.left(10) << false;
    QTest::newRow("cut inside the ID") << poll.left(5) << false;
    QTest::newRow("empty") << QByteArray() << false;
    QByteArray wrongId = poll;
    wrongId[0] = 'a';
    QTest::newRow("wrong ID") << wrongId << false;
    QByteArray noNul = poll;
    // The ID is eight bytes with its NUL, so comparing the seven letters alone would let this
    // packet through.
    noNul[7] = '!';
    QTest::newRow("ID without its NUL") << noNul << false;
    QByteArray reply = poll;
    // The OpCode travels low byte first in bytes 8 and 9. Changing byte 9 alone turns 0x2000 into
    // 0x2100, and into 0x5000 in the next row.
    reply[9] = 0x21;
    QTest::newRow("OpCode ArtPollReply") << reply << false;
    QByteArray dmx = poll;
    dmx[9] = 0x50;
    QTest::newRow("OpCode ArtDmx") << dmx << false;
    QByteArray swapped = poll;
    // Read low byte first, these two bytes are 0x0020, which is no poll.
    swapped[8] = 0x20;
    swapped[9] = 0x00;
    QTest::newRow("OpCode high byte first") << swapped << false;
    QByteArray old = poll;
    // The protocol version goes high byte first, unlike the OpCode, so byte 11 is its low byte.
    // Art-Net's version is 14; anything below is refused.
    old[11] = 13;
    QTest::newRow("protocol version 13") << old << false;
}

void ArtNetDiscoveryTest::artPollIsTold()
{
    QFETCH(QByteArray, packet);
    QFETCH(bool, isPoll);
    QCOMPARE(dlportio::isArtPoll(bytesOf(packet), std::size_t(packet.size())), isPoll);
}

void ArtNetDiscoveryTest::pollReplyReader_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("shortName");
    QTest::addColumn<QByteArray>("longName");
    QTest::addColumn<QList<int>>("outputUniverses");
    QTest::addColumn<int>("bindIndex");

    const ReplyFields node = twoPortNode();
    const QByteArray good = artPollReplyBytes(node);
    const QList<int> both{0x357, 0x359};
    QTest::newRow("Art-Net 4, two output ports") << good << true << node.shortName << node.longName << both << 0;
    ReplyFields old = node;
    // The shortest reply accepted: 206 bytes are refused further down. A field that lies beyond
    // the end, as BindIndex does here, reads as 0.
    old.size = 207;
    QTest::newRow("207 bytes of an older node: no BindIndex") << artPollReplyBytes(old) << true << node.shortName
                                                             << node.longName << both << 0;
    QTest::newRow("oversized: the rest passed over") << good + QByteArray(600, 'x') << true << node.shortName
                                                     << node.longName << both << 0;
    ReplyFields full = node;
    // The fields are 18 and 64 bytes long and their last byte is kept for the NUL, so at most 17
    // and 63 characters are read, even if the sender filled the field.
    full.shortName = QByteArray(18, 'S');
    full.longName = QByteArray(64, 'L');
    QTest::newRow("names that fill their fields without a NUL") << artPollReplyBytes(full) << true
                                                                << QByteArray(17, 'S') << QByteArray(63, 'L') << both
                                                                << 0;
    ReplyFields many = node;
    // The reply has room for four ports, so a greater count must not lead the reader past the four
    // entries of each port array.
    many.numPorts = 300;
    // The second port is both output and input and counts as an output; the third is an input
    // only. Of the switches 1 to 4 on 0x350 this leaves 0x351, 0x352 and 0x354.
    many.portTypes = {0x80, 0xc0, 0x40, 0x80};
    many.swOut = {1, 2, 3, 4};
    QTest::newRow("NumPorts beyond four: four ports, inputs not outputs")
        << artPollReplyBytes(many) << true << node.shortName << node.longName << QList<int>{0x351, 0x352, 0x354} << 0;
    ReplyFields noPorts = node;
    noPorts.numPorts = 0;
    QTest::newRow("NumPorts 0: port types passed over") << artPollReplyBytes(noPorts) << true << node.shortName
                                                        << node.longName << QList<int>{} << 0;
    ReplyFields wide = node;
    // Net keeps 7 bits, SubNet and switch 4 each. All ones give 0x7f, 0xf and 0xf, which is
    // 0x7fff; the second switch, 0x10, loses its high bit and gives 0x7ff0.
    wide.net = 0xff;
    wide.subNet = 0xff;
    wide.swOut = {0xff, 0x10, 0, 0};
    wide.bindIndex = 3;
    QTest::newRow("switches with stray high bits: 15 bits kept")
        << artPollReplyBytes(wide) << true << node.shortName << node.longName << QList<int>{0x7fff, 0x7ff0} << 3;

    // From here on the rows are refused. Their names and universes only fill the columns, since
    // the test stops once it has seen the refusal.
    const QList<int> none;
    QTest::newRow("truncated to 206 bytes") << good.left(206) << false << QByteArray() << QByteArray() << none << 0;
    QTest::newRow("truncated inside the names") << good.left(40) << false << QByteArray() << QByteArray() << none << 0;
    QTest::newRow("header only") << good.left(10) << false << QByteArray() << QByteArray() << none << 0;
    QTest::newRow("empty") << QByteArray() << false << QByteArray() << QByteArray() << none << 0;
    QByteArray wrongId = good;
    // The length is given because the ID holds a NUL, at which a plain string literal would end.
    wrongId.replace(0, 8, QByteArray("Art-Nex\0", 8));
    QTest::newRow("wrong ID") << wrongId << false << QByteArray() << QByteArray() << none << 0;
    QByteArray poll = good;
    poll[9] = 0x20;
    QTest::newRow("OpCode ArtPoll at full length") << poll << false << QByteArray() << QByteArray() << none << 0;
    QByteArray dmx = good;
    dmx[9] = 0x50;
    QTest::newRow("OpCode ArtDmx") << dmx << false << QByteArray() << QByteArray() << none << 0;
    // Long enough for a reply, so it is the ID that must refuse it.
    QTest::newRow("zeros") << QByteArray(239, '\0') << false << QByteArray() << QByteArray() << none << 0;
}

void ArtNetDiscoveryTest::pollReplyReader()
{
    QFETCH(QByteArray, packet);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, shortName);
    QFETCH(QByteArray, longName);
    QFETCH(QList<int>, outputUniverses);
    QFETCH(int, bindIndex);

    const auto reply = parsed(packet);
    QCOMPARE(reply.has_value(), accepted);
    // Reached with an empty reply only when the row expects a refusal, since QCOMPARE leaves the
    // function on a mismatch. What follows may therefore look inside the reply.
    if (!reply)
        return;
    QCOMPARE(QByteArray::fromStdString(reply->shortName), shortName);
    QCOMPARE(QByteArray::fromStdString(reply->longName), longName);
    QCOMPARE(QList<int>(reply->outputUniverses.begin(), reply->outputUniverses.end()), outputUniverses);
    QCOMPARE(reply->bindIndex, bindIndex);
    // Every accepted row is built from twoPortNode, so one address serves them all.
    QCOMPARE(reply->address, ipv4("10.0.0.7"));
}

void ArtNetDiscoveryTest::answersOfOneNodeAreOneNode()
{
    // A node of three parts (bind indices 1..3, one root at 10.0.0.10) whose
    // answers come in any order, each with its own universes; two more nodes,
    // one that gives no address of its own.
    ReplyFields part = twoPortNode();
    part.ip = ipv4("10.0.0.10");
    part.bindIp = ipv4("10.0.0.10");
    QList<QByteArray> answers;
    // Index 2 comes first on purpose: the node must take its name from part 1, not from whichever
    // answer arrived first.
    for (const int index : {2, 1, 3}) {
        part.bindIndex = index;
        part.shortName = "Part " + QByteArray::number(index);
        // Switches 1, 2 and 3 on 0x350 give 849, 850 and 851. The 9 that all three parts share
        // gives 857, which must be listed once.
        part.swOut = {index, 9, 0, 0};
        answers << artPollReplyBytes(part);
    }
    ReplyFields other = twoPortNode();
    other.ip = ipv4("10.0.0.9");
    other.shortName = "Other";
    answers << artPollReplyBytes(other);
    ReplyFields anonymous = twoPortNode();
    // A reply that gives 0 as its address is listed under its sender's, here 10.0.0.200.
    anonymous.ip = 0;
    anonymous.shortName = "Anonymous";
    answers << artPollReplyBytes(anonymous);
    answers << QByteArray("not Art-Net at all");

    dlportio::ArtNetNodeCollector collector;
    QList<bool> taken;
    for (const QByteArray &answer : answers)
        taken << collector.add(bytesOf(answer), std::size_t(answer.size()), ipv4("10.0.0.200"));
    // add tells whether the packet was a reply it could read; the text at the end is turned away
    // and leaves no node behind.
    QCOMPARE(taken, (QList<bool>{true, true, true, true, true, false}));

    QStringList nodes;
    for (const dlportio::ArtNetNode &node : collector.nodes()) {
        QStringList universes;
        for (const int universe : node.universes)
            universes << QString::number(universe);
        nodes << QString::fromStdString(node.address + " " + node.shortName + " ") + universes.join(',');
    }
    // Ordered by address as numbers: 10.0.0.9 before 10.0.0.10.
    QCOMPARE(nodes, (QStringList{"10.0.0.9 Other 855,857", "10.0.0.10 Part 1 849,850,851,857",
                                 "10.0.0.200 Anonymous 855,857"}));
}

void ArtNetDiscoveryTest::listOfNodesIsBounded_data()
{
    QTest::addColumn<QList<Sent>>("answers");
    QTest::addColumn<int>("room");  // bytes of text; -1: the export's whole buffer
    QTest::addColumn<int>("nodeBlocks");
    QTest::addColumn<QByteArrayList>("listed");  // blocks among them
    QTest::addColumn<QByteArray>("closing");     // the block after the nodes, if any

    // The real node answers from the address it claims, while the hostile sender's answers claim
    // addresses that are not its own.
    const quint32 realAddress = ipv4("10.0.0.7");
    ReplyFields real = twoPortNode();
    const Sent realNode{realAddress, artPollReplyBytes(real)};
    const quint32 hostile = ipv4("10.0.0.66");

    ReplyFields everything;
    everything.ip = ipv4("1.0.0.1");
    everything.shortName = "Everything";
    const QList<Sent> flood = everyUniverse(hostile, everything);
    // Art-Net has 32768 universes. The first 64 are listed and the other 32704 counted, so one
    // node's block stays short however much it claims.
    const QByteArray floodBlock = "address=1.0.0.1\nshort-name=Everything\nlong-name=\nuniverses="
        + universeNumbers(0, 64) + "\nmore-universes=32704\n";
    QTest::newRow("a node that claims every universe, beside the real one")
        << flood + QList<Sent>{realNode} << -1 << 2 << QByteArrayList{floodBlock, twoPortNodeBlock} << QByteArray();
    // The real node comes first here and last in the row before: the outcome must not hang on the
    // order of arrival. 65535 is 64 KiB less the closing NUL.
    QTest::newRow("the same in 64 KiB, as older callers ask")
        << QList<Sent>{realNode} + flood << 65535 << 2 << QByteArrayList{floodBlock, twoPortNodeBlock} << QByteArray();

    ReplyFields escaped = twoPortNode();
    escaped.ip = ipv4("10.0.0.5");
    // Each control byte is written as four characters, such as \x01, so the names alone take (17 +
    // 63) * 4 = 320 bytes, more than the 200 allowed.
    escaped.shortName = QByteArray(17, '\x01');
    escaped.longName = QByteArray(63, '\x01');
    const QByteArray spare = "address=10.0.0.9\nshort-name=Spare\nlong-name=\nuniverses=\n";
    QTest::newRow("a buffer smaller than the first block")
        << QList<Sent>{{escaped.ip, artPollReplyBytes(escaped)}, plainNode(ipv4("10.0.0.9"))} << 200 << 1
        << QByteArrayList{spare} << QByteArray("more-nodes=1\n");

    // Each of these nodes answers from an address of its own, so that the limit of the whole list
    // is met and not the share of one sender.
    QList<Sent> crowd;
    for (quint32 i = 0; i < dlportio::ArtNetNodeCollector::mostNodes + 10; ++i)
        crowd << plainNode(ipv4("10.1.0.0") + i);
    QTest::newRow("more nodes than the list holds")
        << crowd << -1 << 4096 << QByteArrayList{"address=10.1.0.0\nshort-name=Spare\nlong-name=\nuniverses=\n"}
        << QByteArray("more-nodes=10\n");

    // One sender may add 16 nodes. Of its 100 the other 84 are counted, and the real node, from
    // another sender, makes 17 blocks.
    QList<Sent> forged;
    for (quint32 i = 1; i <= 100; ++i)
        forged << Sent{hostile, plainNode(ipv4("10.0.1.0") + i).reply};
    QTest::newRow("one sender that claims many nodes") << forged + QList<Sent>{realNode} << -1 << 17
                                                       << QByteArrayList{twoPortNodeBlock}
                                                       << QByteArray("more-nodes=84\n");

    // Same claimed address, different sender: the two must stay two nodes. Were they merged, a
    // forged answer could rename the real node or add universes to it. Both switches are 5, so
    // universe 853 is listed once.
    ReplyFields impostor = twoPortNode();
    impostor.shortName = "Forged";
    impostor.longName = QByteArray();
    impostor.swOut = {5, 5, 0, 0};
    QTest::newRow("an answer from elsewhere that claims the real node's address")
        << QList<Sent>{{hostile, artPollReplyBytes(impostor)}, realNode} << -1 << 2
        << QByteArrayList{twoPortNodeBlock, "address=10.0.0.7\nshort-name=Forged\nlong-name=\nuniverses=853\n"}
        << QByteArray();

    // The longest text there can be: the longest addresses, every name byte
    // escaped to four, more than 64 five-digit universes each, as many nodes
    // as are listed and as many more counted; in less room than the export's
    // buffer by the four digits more that a count of universes may have.
    QList<Sent> longest;
    ReplyFields worst;
    worst.shortName = QByteArray(17, '\x01');
    worst.longName = QByteArray(63, '\x01');
    // Net 127 starts at 127 * 256 = 32512, so all the universes used here have five digits.
    worst.net = 127;
    worst.numPorts = 4;
    worst.portTypes = {0x80, 0x80, 0x80, 0x80};
    for (int i = 0; i < 2 * 4096; ++i) {
        // Keeps every part of the address at three digits, the longest form. The last part runs
        // from 100 to 255 (156 values) before the third goes up by one; node 8191 has 100 + 52 =
        // 152 there.
        worst.ip = ipv4("200.200.100.100") + quint32(i / 156) * 256 + quint32(i % 156);
        // The first 4096 nodes send 17 parts of four ports, 68 universes, so that each passes the
        // 64 listed and needs its count line as well. The rest are merely counted, and one answer
        // does for that.
        for (int part = 0; part < (i < 4096 ? 17 : 1); ++part) {
            // Four parts fill the 16 switches of one SubNet: part 5 has SubNet 1 and switches 4 to
            // 7. No universe comes twice for a node.
            worst.subNet = part / 4;
            worst.swOut = {part % 4 * 4, part % 4 * 4 + 1, part % 4 * 4 + 2, part % 4 * 4 + 3};
            longest << Sent{worst.ip, artPollReplyBytes(worst)};
        }
    }
    // No block is named, since the number of blocks and the closing count already show whether any
    // node was left out for want of room.
    QTest::newRow("the longest list fits the export's buffer")
        << longest << DLPORTIO_DISCOVER_ARTNET_BUFFER_SIZE - 1 - 4 * 4096 << 4096 << QByteArrayList{} << QByteArray("more-nodes=4096\n");
}

void ArtNetDiscoveryTest::listOfNodesIsBounded()
{
    QFETCH(QList<Sent>, answers);
    QFETCH(int, room);
    QFETCH(int, nodeBlocks);
    QFETCH(QByteArrayList, listed);
    QFETCH(QByteArray, closing);

    dlportio::ArtNetNodeCollector collector;
    for (const Sent &answer : answers)
        collector.add(bytesOf(answer.reply), std::size_t(answer.reply.size()), answer.sender);
    dlportio::ArtNetDiscovery discovery;
    discovery.nodes = collector.nodes();
    discovery.unlistedNodes = collector.unlistedNodes();
    // One byte of the export's buffer goes to the closing NUL. A negative room calls the function
    // with its default limit, which must stay within that size.
    const std::size_t most = room < 0 ? DLPORTIO_DISCOVER_ARTNET_BUFFER_SIZE - 1 : std::size_t(room);
    const QByteArray text = QByteArray::fromStdString(room < 0 ? dlportio::describeArtNetDiscovery(discovery)
                                                               : dlportio::describeArtNetDiscovery(discovery, most));
    QVERIFY2(std::size_t(text.size()) <= most, qPrintable(QString::number(text.size())));

    QByteArrayList blocks = blocksOf(text);
    // A last block that does not begin with an address is the closing one. It is taken off first,
    // so that the count below is of nodes only.
    const QByteArray last = blocks.isEmpty() || blocks.last().startsWith("address=") ? QByteArray() : blocks.takeLast();
    QCOMPARE(last, closing);
    QCOMPARE(blocks.size(), nodeBlocks);
    for (const QByteArray &block : listed)
        QVERIFY2(blocks.contains(block), block.constData());
}

// A node that floods the poller with every universe, and the real node, each
// from an address of its own on the loopback network. The real one answers
// first, so that its answer waits in the socket's queue whatever of the
// flood the queue has no room for. Through the library's export as older
// callers ask (64 KiB), and through the program's loader.
void ArtNetDiscoveryTest::floodingNodeLeavesTheRealOneListed()
{
    ReplyFields everything;
    everything.ip = ipv4("1.0.0.1");
    everything.shortName = "Everything";
    QList<ReplyFrom> replies{{ipv4("127.0.0.3"), artPollReplyBytes(twoPortNode())}};
    for (const QByteArray &reply : everyUniverseReplies(everything))
        replies.append({ipv4("127.0.0.2"), reply});
    FakeArtNetNode nodes(replies);
    const QByteArray address = "127.0.0.1:" + QByteArray::number(nodes.port());
    // The start of the block alone is compared. How many of the flood's replies get through
    // depends on the socket's queue, and the count of further universes changes with it.
    const QByteArray floodStart = "address=1.0.0.1\nshort-name=Everything\nlong-name=\nuniverses="
        + universeNumbers(0, 64) + "\n";

    // The filling makes a missing NUL show: the text read back would run on into the X bytes and
    // no longer match the length returned.
    QByteArray buffer(64 * 1024, 'X');
    const int length = discoverArtNet(address.constData(), 1000, buffer.data(), size_t(buffer.size()));
    const QByteArray text(buffer.constData());
    // The export returns the length of the full text, so equality means that nothing was left out
    // for want of room.
    QCOMPARE(length, int(text.size()));
    const QByteArrayList blocks = blocksOf(text);
    QCOMPARE(blocks.size(), 2);
    QVERIFY2(blocks[0].startsWith(floodStart), blocks[0].left(200).constData());
    QCOMPARE(blocks[1], twoPortNodeBlock);

    // The loader's own path to the same library. The system counts how often it is loaded, so this
    // does not disturb the pointer taken in initTestCase.
    QLibrary library(QStringLiteral(DLPORTIO_LIBRARY));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    const PortLibraryInfo loader(library);
    const std::optional<ArtNetNodes> found = loader.discoverArtNet(QString::fromLatin1(address), 1000);
    QVERIFY(found);
    QCOMPARE(found->problem.has_value(), false);
    QCOMPARE(found->nodes.size(), 2);
    // Speaks of nodes left out, not of universes: it stays false although the first node claims
    // more than the 64 universes kept.
    QCOMPARE(found->cut, false);
    QCOMPARE(found->nodes[0].address, QStringLiteral("1.0.0.1"));
    QCOMPARE(found->nodes[0].universes.size(), 64);
    QCOMPARE(found->nodes[1].address, QStringLiteral("10.0.0.7"));
    QCOMPARE(found->nodes[1].shortName, QStringLiteral("Dimmer 7"));
    QCOMPARE(found->nodes[1].universes, (QList<int>{855, 857}));
    // Two discoveries were made, one by the export and one by the loader, and each may poll a
    // single time.
    QCOMPARE(nodes.polls(), 2);
}

void ArtNetDiscoveryTest::libraryExportListsNodes_data()
{
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray first = "address=10.0.0.7\nshort-name=Dimmer 7\nlong-name=Dimmer rack 7, stage left\n"
                             "universes=855 857\n";
    // Names come from the network. Control bytes, quotes, line breaks and bytes that are not UTF-8
    // are escaped, so that a name can neither steer a terminal nor add a line that looks like a
    // field.
    const QByteArray second = "address=10.0.0.9\nshort-name=\\x1b[2Jwiped\nlong-name=\\xff\\\"quoted\\\"\\n"
                              "forged line\nuniverses=\n";
    // Room is kept for the closing block, whatever it may count.
    const int closingRoom = int(QByteArray("\nmore-nodes=2\n").size());
    QTest::newRow("room for all") << 4096 << first + "\n" + second;
    // The smallest buffer that still takes the first block: the block, the room kept for the
    // closing one, and one byte for the NUL.
    QTest::newRow("room for the first block only") << int(first.size() + closingRoom + 1)
                                                   << first + "\nmore-nodes=1\n";
    // This is the length of the whole text without its NUL. The second block therefore falls out,
    // and the closing one tells of it.
    QTest::newRow("one byte short of the whole") << int(first.size() + 1 + second.size())
                                                 << first + "\nmore-nodes=1\n";
    // The closing block alone needs 13 bytes and the NUL, which fit in 20. In the next row they do
    // not fit in 10, and the text is empty.
    QTest::newRow("no room for a block") << 20 << QByteArray("more-nodes=2\n");
    QTest::newRow("no room for the closing block") << 10 << QByteArray();
}

void ArtNetDiscoveryTest::libraryExportListsNodes()
{
    QFETCH(int, bufferSize);
    QFETCH(QByteArray, expected);

    ReplyFields rogue;
    rogue.ip = ipv4("10.0.0.9");
    rogue.shortName = "\x1b[2Jwiped";
    rogue.longName = "\xff\"quoted\"\nforged line";
    rogue.numPorts = 1;
    rogue.portTypes = {0x40, 0, 0, 0};  // an input only: no universe of an output
    // The answers go out in reverse order of address, so the expected text also shows that the
    // list is sorted.
    FakeArtNetNode node({artPollReplyBytes(rogue), artPollReplyBytes(twoPortNode())});

    QByteArray buffer(bufferSize, 'X');
    const QByteArray address = "127.0.0.1:" + QByteArray::number(node.port());
    QElapsedTimer took;
    took.start();
    const int length = discoverArtNet(address.constData(), 500, buffer.data(), size_t(buffer.size()));
    // Bounded: the time asked for and a little to send the polls.
    QVERIFY2(took.elapsed() >= 500 && took.elapsed() < 2500, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(node.polls(), 1);
    const QByteArray whole = "address=10.0.0.7\nshort-name=Dimmer 7\nlong-name=Dimmer rack 7, stage left\n"
                             "universes=855 857\n\naddress=10.0.0.9\nshort-name=\\x1b[2Jwiped\n"
                             "long-name=\\xff\\\"quoted\\\"\\nforged line\nuniverses=\n";
    // The length is that of the whole text even when the buffer held less, as with snprintf, so a
    // caller can tell that the list was cut and how much room it needs.
    QCOMPARE(length, int(whole.size()));
    QCOMPARE(QByteArray(buffer.constData()), expected);
}

void ArtNetDiscoveryTest::libraryExportRefusesWhatCannotBePolled_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("reason");

    // Only numeric IPv4 addresses are taken; a host name is refused as it stands.
    QTest::newRow("a name") << QByteArray("node.local") << QByteArray("not-ipv4");
    QTest::newRow("IPv6") << QByteArray("[::1]:6454") << QByteArray("not-ipv4");
    QTest::newRow("port 0") << QByteArray("10.0.0.1:0") << QByteArray("bad-setting");
    QTest::newRow("port beyond 65535") << QByteArray("10.0.0.1:70000") << QByteArray("bad-setting");
}

void ArtNetDiscoveryTest::libraryExportRefusesWhatCannotBePolled()
{
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, reason);
    char buffer[1024];
    QElapsedTimer took;
    took.start();
    // On refusal the result is -1 and the buffer carries a reason line for programs and a detail
    // line for people. The 3000 ms asked for make any waiting show in the time taken.
    QCOMPARE(discoverArtNet(address.constData(), 3000, buffer, sizeof buffer), -1);
    QVERIFY2(took.elapsed() < 1000, "a refused address is refused at once, without waiting for answers");
    const QList<QByteArray> lines = QByteArray(buffer).split('\n');
    // value gives an empty string for a line that is not there, so a short answer fails the
    // comparison instead of reading past the list.
    QCOMPARE(lines.value(0), "reason=" + reason);
    QVERIFY2(lines.value(1).startsWith("detail=") && lines.value(1).size() > 10, buffer);
}

void ArtNetDiscoveryTest::toolPrintsOneLinePerNode()
{
    ReplyFields rogue = twoPortNode();
    rogue.ip = ipv4("10.0.0.9");
    rogue.shortName = "\x1b]0;title\x07";
    // The valid two-byte é must reach the terminal as it is, while the overlong pair, which UTF-8
    // forbids, must come out escaped byte by byte.
    rogue.longName = "caf\xc3\xa9 \xc0\xaf";  // café, then an overlong '/'
    // The port types still say output, but a count of 0 rules them out, and the tool prints a dash
    // for the empty list.
    rogue.numPorts = 0;
    FakeArtNetNode node({artPollReplyBytes(twoPortNode()), artPollReplyBytes(rogue)});

    const ToolRun run = runPortTool({"discover", "artnet", "--to", QStringLiteral("127.0.0.1:%1").arg(node.port()),
                                     "--seconds", "0.5"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.outLines(), (QStringList{
                                 "10.0.0.7 \"Dimmer 7\" \"Dimmer rack 7, stage left\" universes 855 857",
                                 "10.0.0.9 \"\\x1b]0;title\\x07\" \"café \\xc0\\xaf\" universes -",
                             }));
    // The address polled and the count of nodes go to standard error, which leaves standard output
    // with one line per node for scripts to read.
    QVERIFY2(run.err.contains(QStringLiteral("127.0.0.1:%1").arg(node.port())), qPrintable(run.err));
    QVERIFY2(run.err.contains("2 nodes answered"), qPrintable(run.err));

    const ToolRun wrong = runPortTool({"discover", "artnet", "--seconds", "61"});
    // Exit code 2 is for a wrong command line, 1 for a discovery that could not be carried out.
    QCOMPARE(wrong.exitCode, 2);
    QVERIFY2(wrong.err.contains("--seconds"), qPrintable(wrong.err));
    const ToolRun name = runPortTool({"discover", "artnet", "--to", "node.local", "--seconds", "0.2"});
    QCOMPARE(name.exitCode, 1);
    QVERIFY2(name.err.contains("not an IPv4 address"), qPrintable(name.err));
}

// A node of 80 universes, and one sender that answers for 17 more nodes:
// the universes beyond 64 and the nodes beyond the sender's share are told.
void ArtNetDiscoveryTest::toolSaysWhatItCouldNotList()
{
    ReplyFields wide;
    wide.ip = ipv4("10.0.0.5");
    wide.shortName = "Wide";
    // Each reply carries four universes, so 20 replies make 0 to 79: 64 are printed and 16
    // counted.
    QList<QByteArray> replies = everyUniverseReplies(wide).mid(0, 20);
    for (quint32 i = 1; i <= 17; ++i)
        replies << plainNode(ipv4("10.0.2.0") + i).reply;
    FakeArtNetNode node(replies);

    const ToolRun run = runPortTool({"discover", "artnet", "--to", QStringLiteral("127.0.0.1:%1").arg(node.port()),
                                     "--seconds", "0.5"});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = run.outLines();
    QCOMPARE(lines.size(), 16);
    QCOMPARE(lines.first(), "10.0.0.5 \"Wide\" \"\" universes " + universeNumbers(0, 64) + " and 16 more");
    QCOMPARE(lines.last(), QStringLiteral("10.0.2.15 \"Spare\" \"\" universes -"));
    QVERIFY2(run.err.contains("16 nodes answered\nlumora-port: the list is cut: at least 2 more nodes answered"),
             qPrintable(run.err));
}

void ArtNetDiscoveryTest::outputAnswersPollAsController()
{
    OutputRig rig;
    const quint16 port = unusedUdpPort();
    auto output = rig.open(dlportio::openArtNet, QStringLiteral("artnet:127.0.0.1:%1?universe=4660").arg(port));
    QVERIFY(output);

    // From a console elsewhere on the loopback network, to its broadcast address.
    UdpReceiver console;
    QVERIFY(console.sendTo(ipv4("127.255.255.255"), port, artPollBytes()));
    const QByteArray reply = console.next();
    // The full length of a reply, although the reader would accept 207 bytes.
    QCOMPARE(reply.size(), 239);
    const auto answer = parsed(reply);
    QVERIFY(answer);
    QCOMPARE(QByteArray::fromStdString(answer->shortName), QByteArray("Lumora"));
    QVERIFY2(QByteArray::fromStdString(answer->longName).startsWith("Lumora on "), answer->longName.c_str());
    QCOMPARE(int(answer->style), 0x01);  // StController
    QCOMPARE(answer->address, ipv4("127.0.0.1"));
    // The output sends its universe into Art-Net, which the protocol calls an input port. Giving
    // it as an output would make discovery list this program as a node to send to.
    QCOMPARE(QList<int>(answer->inputUniverses.begin(), answer->inputUniverses.end()), QList<int>{4660});
    QCOMPARE(answer->outputUniverses.size(), std::size_t(0));
    // The port is sent low byte first. It reads 6454, Art-Net's own, although this output was
    // opened on another port.
    QCOMPARE(byteAt(reply, 14) | byteAt(reply, 15) << 8, 6454);

    // Anything else there is passed over, and the next poll answered again.
    QVERIFY(console.sendTo(ipv4("127.255.255.255"), port, QByteArray("Art-Net\0\x00\x50", 10)));
    QVERIFY(console.sendTo(ipv4("127.255.255.255"), port, artPollBytes()));
    QCOMPARE(parsed(console.next()).has_value(), true);
    // Only the valid poll may be answered. A second packet here would mean that the ArtDmx had
    // been answered too, or the poll twice.
    QCOMPARE(console.receive(1, 300).size(), 0);
    QCOMPARE(*rig.reports, QStringList());
}

void ArtNetDiscoveryTest::framesToALocalNodeAreNotTakenByTheAnswer()
{
    // A node program on this computer, on every address as OLA binds, and
    // the output sending to it: the output's own listening for polls must
    // not take the node's frames.
    UdpReceiver node(0, INADDR_ANY);
    QVERIFY(node.isBound());
    OutputRig rig;
    auto output = rig.open(dlportio::openArtNet, QStringLiteral("artnet:127.0.0.1:%1").arg(node.port()));
    QVERIFY(output);
    // Every write has a new value, so the last frame can be told from those before it.
    for (int i = 0; i < 20; ++i)
        output->write(888, i);
    const QList<QByteArray> frames = node.receive(20);
    // On Linux a datagram to one address goes to a single socket, the best match, so each frame
    // taken by the output's own socket would be missing here.
    QCOMPARE(frames.size(), 20);
    // An ArtDmx header takes 18 bytes and the slots follow it. The last value written was 19.
    QCOMPARE(frames.last().mid(18), lampSlots(19, 8));
}

void ArtNetDiscoveryTest::pollReplyAsWiresharkReadsIt()
{
    dlportio::ArtPollReplyFields fields;
    fields.address = ipv4("10.1.2.3");
    fields.shortName = "Lumora";
    fields.longName = "Lumora on stage-pc";
    // Taken apart as Net 0x12, SubNet 3 and switch 4, which are the values expected from the
    // dissector below.
    fields.inputUniverse = 0x1234;
    const auto reply = dlportio::buildArtPollReply(fields);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile hex(dir.filePath("reply.txt"));
    QVERIFY(hex.open(QIODevice::WriteOnly));
    // text2pcap reads a hex dump: an offset, then bytes of two digits each. Hence the padding
    // below, without which 0x05 would be written as a single digit.
    hex.write("0000");
    for (const unsigned char byte : reply)
        hex.write(" " + QByteArray::number(byte, 16).rightJustified(2, '0'));
    hex.write("\n");
    // Closing writes out what is still buffered; text2pcap, another process, would otherwise read
    // a file cut short.
    hex.close();
    QProcess text2pcap;
    // The options put IPv4 and UDP headers before the bytes. Port 6454 is what makes the dissector
    // take them for Art-Net.
    text2pcap.start("text2pcap", {"-q", "-4", "10.1.2.3,10.1.2.255", "-u", "6454,6454", hex.fileName(),
                                  dir.filePath("reply.pcap")});
    QVERIFY2(text2pcap.waitForFinished(10000) && text2pcap.exitCode() == 0,
             qPrintable("text2pcap (package tshark) failed: " + text2pcap.errorString()
                        + text2pcap.readAllStandardError()));

    // The order must match the expected values below, which are compared by position. The last two
    // fields stay empty as long as the dissector finds nothing to complain of.
    const QStringList fieldNames{"artnet.header.opcode", "artnet.poll_reply.ip_address",
                                 "artnet.poll_reply.port_nr", "artnet.poll_reply.short_name",
                                 "artnet.poll_reply.long_name", "artnet.poll_reply.num_ports",
                                 "artnet.poll_reply.port_types_1", "artnet.poll_reply.netswitch",
                                 "artnet.poll_reply.subswitch", "artnet.poll_reply.swin_1",
                                 "artnet.poll_reply.style", "artnet.poll_reply.bind_ip_address",
                                 "_ws.malformed", "_ws.expert"};
    QStringList arguments{"-r", dir.filePath("reply.pcap"), "-T", "fields", "-E", "separator=|"};
    for (const QString &name : fieldNames)
        arguments << "-e" << name;
    QProcess tshark;
    tshark.start("tshark", arguments);
    QVERIFY2(tshark.waitForFinished(30000) && tshark.exitCode() == 0,
             qPrintable("tshark failed: " + tshark.errorString() + tshark.readAllStandardError()));
    // Trimming removes the line break but not the separators, and split keeps empty parts, so the
    // two empty fields at the end still count.
    const QStringList values = QString::fromUtf8(tshark.readAllStandardOutput()).trimmed().split('|');
    QCOMPARE(values.size(), fieldNames.size());
    // One port of type 0x40, an input, with the universe in swin: the same view of the output as
    // outputAnswersPollAsController has through our own reader, here from an independent one.
    const QStringList expected{"0x2100", "10.1.2.3", "6454", "Lumora", "Lumora on stage-pc", "1", "0x40",
                               "0x12", "0x03", "0x04", "0x01", "10.1.2.3", "", ""};
    for (int i = 0; i < fieldNames.size(); ++i)
        QVERIFY2(values[i] == expected[i], qPrintable(fieldNames[i] + ": " + values[i] + " instead of " + expected[i]));
}

// Runs the tests with a QCoreApplication, so that no display is needed.
QTEST_GUILESS_MAIN(ArtNetDiscoveryTest)
#include "tst_artnetdiscovery.moc"
