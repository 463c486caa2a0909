// lumora-port discover artnet and the port dialog's Art-Net form against a
// real Art-Net node: OLA's olad with its Art-Net plugin, in this test's own
// network (a veth pair, olad bound to one end's address), configured through
// its own configuration files and ola_patch.

#include "loader/portlibraryinfo.h"
#include "tests/port/artnetnodes.h"
#include "tests/port/toolrun.h"
#include "tests/support/privatenetwork.h"

// The port dialog's form is there where the window is built.
#ifdef LUMORA_WITH_PORT_DIALOG
#include "engine/lptport.h"
#include "tests/support/fakesystem.h"
#include "ui/artnetform.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#endif

#include <QDeadlineTimer>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString nodeAddress = QStringLiteral("10.99.0.1");
// A node beside it that floods every poll; it answers from an address of its own.
const QString floodAddress = QStringLiteral("10.99.0.66");

quint32 ipv4(const QString &text)
{
    in_addr address{};
    inet_pton(AF_INET, text.toLatin1().constData(), &address);
    return ntohl(address.s_addr);
}

// Runs a command to its end: whether it succeeded (else its errors are told).
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(' ') << "failed:" << process.readAllStandardError();
        return false;
    }
    return true;
}

} // namespace

class OlaNodeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void discoverFindsTheNode();
    void floodingNodeLeavesTheNodeListed();
#ifdef LUMORA_WITH_PORT_DIALOG
    void portDialogFormFindsTheNode();
#endif

private:
    QTemporaryDir configDirectory;
    QProcess olad;
    QString artNetDevice;  // olad's device id of its Art-Net node
};

void OlaNodeTest::initTestCase()
{
    // The veth pair and olad's broadcasts stay in this network of our own.
    const QString problem = privateNetworkProblem();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    for (const char *program : {"olad", "ola_dev_info", "ola_patch", "unshare", "ip"})
        QVERIFY2(!QStandardPaths::findExecutable(program).isEmpty(),
                 qPrintable(QStringLiteral("%1 is missing: install ola (and iproute2, util-linux)").arg(program)));

    // One end of the pair carries the node's network, 10.99.0.0/24, with a
    // broadcast address for the poll; the other end only has to be up.
    QVERIFY(run("ip", {"link", "add", "lum0", "type", "veth", "peer", "name", "lum1"}));
    QVERIFY(run("ip", {"addr", "add", nodeAddress + "/24", "brd", "+", "dev", "lum0"}));
    QVERIFY(run("ip", {"addr", "add", floodAddress + "/32", "dev", "lum0"}));
    QVERIFY(run("ip", {"link", "set", "lum0", "up"}));
    QVERIFY(run("ip", {"link", "set", "lum1", "up"}));

    // The Art-Net plugin's keys as `ola_plugin_info -p 2` describes them:
    // the address to bind to, the names, Net and Sub-Net of its Port-Addresses.
    QVERIFY(configDirectory.isValid());
    QFile artNet(configDirectory.filePath("ola-artnet.conf"));
    QVERIFY(artNet.open(QIODevice::WriteOnly));
    artNet.write("enabled = true\nip = " + nodeAddress.toUtf8()
                 + "\nshort_name = Lumora test node\nlong_name = A node of OLA for Lumora's test\n"
                   "net = 3\nsubnet = 5\noutput_ports = 2\n");
    artNet.close();

    // olad refuses to run as root: as nobody, in a user namespace of its own
    // that shares this network.
    olad.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    olad.start("unshare", {"--user", "--map-user=65534", "--map-group=65534", "olad", "-c", configDirectory.path(),
                           "--no-http", "--no-register-with-dns-sd", "-l", "2"});
    QVERIFY2(olad.waitForStarted(), qPrintable(olad.errorString()));

    // Ready once its Art-Net device is there.
    const QRegularExpression device(QStringLiteral("^Device (\\d+): ArtNet \\[") + nodeAddress,
                                    QRegularExpression::MultilineOption);
    QDeadlineTimer deadline(20000);
    while (artNetDevice.isEmpty() && !deadline.hasExpired() && olad.state() == QProcess::Running) {
        QProcess info;
        info.start("ola_dev_info", {});
        info.waitForFinished(5000);
        artNetDevice = device.match(QString::fromUtf8(info.readAllStandardOutput())).captured(1);
        if (artNetDevice.isEmpty())
            QTest::qWait(100);
    }
    QVERIFY2(!artNetDevice.isEmpty(), "olad did not bring up its Art-Net device on 10.99.0.1");

    // Its four ports that receive Art-Net (the node's outputs, in Art-Net's
    // terms) patched to OLA universes 7, 9, 10 and 12: Port-Addresses
    // 0x357, 0x359, 0x35a and 0x35c.
    const QList<QPair<int, int>> patches{{0, 7}, {1, 9}, {2, 10}, {3, 12}};
    for (const auto &[port, universe] : patches)
        QVERIFY(run("ola_patch", {"-i", "-d", artNetDevice, "-p", QString::number(port), "-u",
                                   QString::number(universe)}));
}

void OlaNodeTest::cleanupTestCase()
{
    if (olad.state() != QProcess::NotRunning) {
        olad.terminate();
        if (!olad.waitForFinished(5000)) {
            olad.kill();
            olad.waitForFinished();
        }
    }
    run("ip", {"link", "del", "lum0"});
}

void OlaNodeTest::discoverFindsTheNode()
{
    const ToolRun discovery = runPortTool({"discover", "artnet", "--seconds", "2"});
    QCOMPARE(discovery.exitCode, 0);
    QVERIFY2(discovery.err.contains("10.99.0.255:6454"), qPrintable(discovery.err));
    // The short name as OLA cuts it to the field's 17 bytes.
    QCOMPARE(discovery.outLines(),
             QStringList{"10.99.0.1 \"Lumora test node\" \"A node of OLA for Lumora's test\" universes 855 857 858 860"});
}

// A node on the same network answers every poll with 8192 answers that
// claim node 1.0.0.1 and all 32768 universes: olad's node is listed all the
// same, through the library and the program's loader, and the flood's with
// its universes cut short.
void OlaNodeTest::floodingNodeLeavesTheNodeListed()
{
    ReplyFields everything;
    everything.ip = ipv4(QStringLiteral("1.0.0.1"));
    everything.shortName = "Everything";
    QList<ReplyFrom> replies;
    for (const QByteArray &reply : everyUniverseReplies(everything))
        replies.append({ipv4(floodAddress), reply});
    // Where the poll comes: the network's broadcast address, beside olad.
    FakeArtNetNode flood(replies, ipv4(QStringLiteral("10.99.0.255")), 6454);
    QVERIFY(flood.isListening());

    QLibrary library(QStringLiteral(DLPORTIO_LIBRARY));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    const PortLibraryInfo loader(library);
    const std::optional<ArtNetNodes> found = loader.discoverArtNet({}, 2000);
    QVERIFY(found);
    QCOMPARE(found->problem.has_value(), false);
    QCOMPARE(flood.polls(), 1);
    QStringList addresses;
    for (const ArtNetNode &node : found->nodes)
        addresses << node.address;
    QCOMPARE(addresses, (QStringList{"1.0.0.1", nodeAddress}));
    QCOMPARE(found->cut, false);
    QCOMPARE(found->nodes[0].universes.size(), 64);
    QCOMPARE(found->nodes[1].shortName, QStringLiteral("Lumora test node"));
    QCOMPARE(found->nodes[1].universes, (QList<int>{855, 857, 858, 860}));
}

#ifdef LUMORA_WITH_PORT_DIALOG
// The form searches through the library as the port dialog loads it, and
// the node it lists is the one to pick.
void OlaNodeTest::portDialogFormFindsTheNode()
{
    // The library's own choice of output, made as it loads, stays in a test
    // system of its own rather than reaching the machine's ports.
    FakeSystem system;
    QVERIFY(system.make());
    system.enter();
    const LptPort port(QStringList{QFileInfo(QStringLiteral(DLPORTIO_LIBRARY)).path()});
    QCOMPARE(port.libraryStatus(), PortLibraryStatus::Ready);
    const PortLibraryInfo library = port.libraryInfo();
    QVERIFY(library.discoversArtNet());

    ArtNetForm form({}, [library](int milliseconds) { return library.discoverArtNet({}, milliseconds); });
    form.show();
    auto *search = form.findChild<QPushButton *>(QStringLiteral("artNetSearch"));
    QVERIFY(search);
    QTest::mouseClick(search, Qt::LeftButton);
    QCOMPARE(search->isEnabled(), false);
    QTRY_COMPARE_WITH_TIMEOUT(search->isEnabled(), true, 15000);

    QCOMPARE(form.findChild<QLabel *>(QStringLiteral("artNetSearchState"))->text(),
             QStringLiteral("ответило узлов: 1"));
    auto *nodes = form.findChild<QComboBox *>(QStringLiteral("artNetNodes"));
    QVERIFY(nodes);
    QCOMPARE(nodes->count(), 1);
    QCOMPARE(nodes->itemText(0),
             QStringLiteral("Lumora test node — A node of OLA for Lumora's test (10.99.0.1), "
                            "вселенные 855, 857, 858, 860"));
    nodes->setCurrentIndex(0);
    QCOMPARE(form.setting(), QStringLiteral("artnet:10.99.0.1?universe=855"));
}
#endif

QTEST_MAIN(OlaNodeTest)
#include "tst_olanode.moc"
