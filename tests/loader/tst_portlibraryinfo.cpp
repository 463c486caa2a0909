// What the program learns from the port driver library through its optional
// exports: nothing at all from a library with only the two port functions,
// and from ours the output it plays, the outputs there are, and a stored
// choice.

#include "engine/lptport.h"
#include "loader/portlibraryinfo.h"
#include "tests/support/fakesystem.h"
#include "tests/support/filepermissions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cstring>

// Checks how replies from the port library, written as key=value lines, become the program's own
// structures. The parser tests hand literal text straight to PortLibraryInfo's static functions,
// so they need no library. The discovery test goes one step further out: it plugs a fake export
// into a PortLibraryInfo and steers it through two variables, set before the call. The remaining
// tests load libraries through LptPort, with stub directories for the bare cases and the real
// library inside a fake system. The macro makes the optional problem known to Qt's meta-type
// system, which the data columns go through.
Q_DECLARE_METATYPE(std::optional<PortProblem>)

namespace {

// The build passes these in as paths. LptPort is given directories to search, so the real
// library's file path is cut down to its directory.
const QString stubNone = QStringLiteral(STUB_DIR_NONE);
const QString stubBoth = QStringLiteral(STUB_DIR_BOTH);
const QString realLibraryDir = QFileInfo(QStringLiteral(DLPORTIO_LIBRARY)).path();

// What a library's discovery export answers: its text, and whether it says
// that the whole was longer than the buffer.
QByteArray discoveryText;
// This and the text above are globals because the export is a plain function pointer with no
// context argument to carry a row's data.
bool discoveryLongerThanBuffer = false;

// Ignores the address and the timeout and answers at once. The result is the length of the whole
// text without its terminator, so a result of size or more means the text did not fit.
int discoverArtNet(const char *, int, char *buffer, size_t size)
{
    // One byte is kept for the terminator, so size must be at least 1. With a 16-byte buffer and a
    // text of 20, 15 bytes are copied, the terminator goes to index 15 and 20 is returned.
    const size_t copied = std::min(size - 1, size_t(discoveryText.size()));
    std::memcpy(buffer, discoveryText.constData(), copied);
    buffer[copied] = '\0';
    // The flag overstates the length even though a short text was copied whole. The caller's
    // notion of a cut list is thus tested by the return value alone.
    return discoveryLongerThanBuffer ? int(size) + 100 : int(discoveryText.size());
}

} // namespace

class TestPortLibraryInfo : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data before the test of the same name, then runs that test
    // once per row.
    void libraryThatCannotSay_data();
    void libraryThatCannotSay();
    void parsesTheState_data();
    void parsesTheState();
    void parsesTheOutputs();
    void parsesArtNetNodes();
    void tellsThatTheNodeListIsCut_data();
    void tellsThatTheNodeListIsCut();
    void parsesAnOutputTest();
    // Stays last because slots run in order of declaration: this one sets DLPORTIO_PORT and gives
    // up root's power over files, and restores neither.
    void ourLibraryThroughTheProgram();
};

void TestPortLibraryInfo::libraryThatCannotSay_data()
{
    QTest::addColumn<QString>("dir");
    QTest::newRow("no library") << stubNone;
    QTest::newRow("only the two port functions") << stubBoth;
}

void TestPortLibraryInfo::libraryThatCannotSay()
{
    QFETCH(QString, dir);
    const LptPort port(QStringList{dir});
    const PortLibraryInfo info = port.libraryInfo();
    // A missing export has to show twice: the query says no, and the call itself answers with an
    // empty optional. An empty list of outputs would be a set optional and fail here, so "cannot
    // say" stays distinct from "there are none".
    QVERIFY(!info.describesState());
    QVERIFY(!info.listsOutputs());
    QVERIFY(!info.storesChoice());
    QVERIFY(!info.state());
    QVERIFY(!info.outputs());
    QVERIFY(!info.store(QStringLiteral("sim")));
}

void TestPortLibraryInfo::parsesTheState_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<std::optional<PortProblem>>("problem");
    QTest::addColumn<QString>("fallbackFrom");  // "" for none
    QTest::addColumn<std::optional<PortProblem>>("fallbackProblem");
    QTest::addColumn<std::optional<PortProblem>>("environmentProblem");
    QTest::addColumn<std::optional<PortProblem>>("storedProblem");

    // Typed on purpose: Qt Test compares the type of each value with that of its column, and a
    // bare std::nullopt would not match.
    const std::optional<PortProblem> none;
    QTest::newRow("plays") << "setting=/dev/parport0\ndriver=ppdev\nusable=1\nfallback=0\n" << "/dev/parport0"
                           << none << "" << none << none << none;
    // The unprefixed holder and device become arguments of the problem, while new-key and
    // shoe-size vanish. A newer library can thus add keys without disturbing this program.
    QTest::newRow("held, keys it does not know skipped")
        << "setting=/dev/parport0\nnew-key=x\nusable=0\nreason=held-by\ndetail=held by lp0\nholder=lp0\n"
           "device=/dev/parport0\nshoe-size=44\n"
        << "/dev/parport0"
        << std::optional<PortProblem>(
               PortProblem{"held-by", "held by lp0", {{"holder", "lp0"}, {"device", "/dev/parport0"}}})
        << "" << none << none << none;
    // A line is split at its first '=', so the setting keeps "a=b". The fallback- prefix is taken
    // off the arguments: fallback-system-error becomes system-error. As usable=1, the output now
    // playing has no problem; the reason belongs to the one fallen back from.
    QTest::newRow("fell back, a value with '=' in it")
        << "setting=sim:/run/a=b.sim\nusable=1\nfallback=1\nfallback-from=/dev/parport0\n"
           "fallback-reason=no-permission\nfallback-detail=join lp\nfallback-group=lp\n"
           "fallback-system-error=Permission denied\n"
        << "sim:/run/a=b.sim" << none << "/dev/parport0"
        << std::optional<PortProblem>(
               PortProblem{"no-permission", "join lp", {{"group", "lp"}, {"system-error", "Permission denied"}}})
        << none << none;
    // usable=0 must yield a problem even without words for it, so the reason "unusable" is filled
    // in with an empty detail.
    QTest::newRow("not usable without a reason") << "setting=x\nusable=0\n" << "x"
                                                << std::optional<PortProblem>(PortProblem{"unusable", ""}) << ""
                                                << none << none << none;
    // The prefixes environment- and stored- keep the two problems apart. environment-overrides
    // shares the prefix but is a field of the state, so it must not turn up among the arguments,
    // which are compared exactly. The comma in stored-form does not split the value.
    QTest::newRow("settings passed over, each with its own arguments")
        << "setting=sim:/s.sim\nusable=1\nenvironment=artnet:node\nenvironment-overrides=0\n"
           "environment-reason=not-ipv4\nenvironment-detail=not IPv4\nenvironment-address=node\n"
           "stored=lpt1\nstored-reason=bad-setting\nstored-detail=none of them\nstored-form=sim, /dev/parportN\n"
        << "sim:/s.sim" << none << "" << none
        << std::optional<PortProblem>(PortProblem{"not-ipv4", "not IPv4", {{"address", "node"}}})
        << std::optional<PortProblem>(PortProblem{"bad-setting", "none of them", {{"form", "sim, /dev/parportN"}}});
}

void TestPortLibraryInfo::parsesTheState()
{
    QFETCH(QString, text);
    QFETCH(QString, setting);
    QFETCH(std::optional<PortProblem>, problem);
    QFETCH(QString, fallbackFrom);
    QFETCH(std::optional<PortProblem>, fallbackProblem);
    QFETCH(std::optional<PortProblem>, environmentProblem);
    QFETCH(std::optional<PortProblem>, storedProblem);

    const PortLibraryState state = PortLibraryInfo::parseState(text);
    QCOMPARE(state.setting, setting);
    QCOMPARE(state.problem, problem);
    // Absent and empty compare equal here, which lets the rows write "" for no fallback.
    QCOMPARE(state.fallbackFrom.value_or(QString()), fallbackFrom);
    QCOMPARE(state.fallbackProblem, fallbackProblem);
    QCOMPARE(state.environmentProblem, environmentProblem);
    QCOMPARE(state.storedProblem, storedProblem);
}

void TestPortLibraryInfo::parsesTheOutputs()
{
    // A blank line ends one output and begins the next. The four records are a playing port, one
    // with a reason, one without, and one that also carries USB details.
    const QList<PortOutput> outputs = PortLibraryInfo::parseOutputs(
        "setting=sim:/run/DLPortIO.sim\ndriver=sim\nusable=1\nplaying=1\ndetail=the simulated port\n\n"
        "setting=/dev/parport0\ndriver=ppdev\nusable=0\nplaying=0\nreason=no-permission\ndetail=join lp\n"
        "group=lp\n\n"
        "setting=artnet:10.0.0.7\ndriver=artnet\nusable=0\ndetail=no route\n\n"
        "setting=dmxusb:/dev/serial/by-id/usb-FTDI_X_A1-if00-port0\ndriver=dmxusb\nusable=0\n"
        "reason=no-permission\ndetail=join dialout\ndevice=/dev/ttyUSB0\ngroup=dialout\nvendor=FTDI\n"
        "product=FT232R USB UART\nserial=A1\n");
    // Checked before the indexing below: a failed QCOMPARE leaves the function, so outputs[3] is
    // reached only when it exists.
    QCOMPARE(outputs.size(), 4);
    QCOMPARE(outputs[0].setting, QString("sim:/run/DLPortIO.sim"));
    QVERIFY(outputs[0].usable && outputs[0].playing && !outputs[0].problem);
    QCOMPARE(outputs[0].detail, QString("the simulated port"));
    QCOMPARE(outputs[1].driver, QString("ppdev"));
    QCOMPARE(outputs[1].problem,
             std::optional<PortProblem>(PortProblem{"no-permission", "join lp", {{"group", "lp"}}}));
    // A kind this program has never heard of still shows, with the library's words.
    QCOMPARE(outputs[2].problem, std::optional<PortProblem>(PortProblem{"unusable", "no route"}));
    QCOMPARE(outputs[2].vendor, QString());
    // What a USB device says of itself is kept apart from the reason's arguments.
    QCOMPARE(outputs[3].vendor, QString("FTDI"));
    QCOMPARE(outputs[3].product, QString("FT232R USB UART"));
    QCOMPARE(outputs[3].serial, QString("A1"));
    // The exact comparison also proves that vendor, product and serial did not leak into the
    // arguments.
    QCOMPARE(outputs[3].problem, std::optional<PortProblem>(PortProblem{
                                     "no-permission", "join dialout",
                                     {{"device", "/dev/ttyUSB0"}, {"group", "dialout"}}}));
}

void TestPortLibraryInfo::parsesArtNetNodes()
{
    // The flag says whether discovery succeeded: true reads the text as nodes, false as a single
    // problem. "\\x01" is a backslash and three characters in the reply, and must arrive just so,
    // not decoded into a control character.
    const ArtNetNodes found = PortLibraryInfo::parseArtNetNodes(
        "address=10.0.0.5\nshort-name=Dimmer \\x01\nlong-name=Stage left dimmers\nuniverses=3 4 300\n\n"
        "address=10.0.0.9\nshort-name=Spare\nlong-name=\nuniverses=\n", true);
    QCOMPARE(found.problem.has_value(), false);
    QCOMPARE(found.nodes.size(), 2);
    QCOMPARE(found.nodes[0].address, QString("10.0.0.5"));
    QCOMPARE(found.nodes[0].shortName, QString("Dimmer \\x01"));
    QCOMPARE(found.nodes[0].longName, QString("Stage left dimmers"));
    QCOMPARE(found.nodes[0].universes, (QList<int>{3, 4, 300}));
    QCOMPARE(found.nodes[1].universes, QList<int>());

    // An empty reply is a success with no nodes; it must not produce one blank node.
    QCOMPARE(PortLibraryInfo::parseArtNetNodes(QString(), true).nodes.size(), 0);
    const ArtNetNodes failed = PortLibraryInfo::parseArtNetNodes(
        "reason=no-network-interface\ndetail=no network interface is up\n", false);
    QCOMPARE(failed.problem,
             std::optional<PortProblem>(PortProblem{"no-network-interface", "no network interface is up"}));
}

void TestPortLibraryInfo::tellsThatTheNodeListIsCut_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("longerThanBuffer");
    QTest::addColumn<QList<int>>("moreUniverses");  // of each node listed
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("moreNodes");

    // The second node leaves out more-universes, which reads as 0. Universes left out of a node do
    // not make the node list itself cut, as the first row shows.
    const QByteArray two = "address=1.0.0.1\nshort-name=Everything\nlong-name=\nuniverses=0 1 2\n"
                           "more-universes=32765\n\naddress=10.0.0.7\nshort-name=Dimmer\nlong-name=\n"
                           "universes=855\n";
    QTest::newRow("all of it") << two << false << QList<int>{32765, 0} << false << 0;
    // The text already ends in a newline, so the extra one makes the blank line that puts
    // more-nodes in a record of its own.
    QTest::newRow("more nodes than listed") << two + "\nmore-nodes=12\n" << false << QList<int>{32765, 0} << true
                                            << 12;
    // With only the return value to go by, the list is known to be cut but not by how much, hence
    // 0 more nodes.
    QTest::newRow("a library that says only that there was more") << two << true << QList<int>{32765, 0} << true
                                                                   << 0;
    // A record holding just the count must not be taken for a node.
    QTest::newRow("nothing listed, nodes counted") << QByteArray("more-nodes=3\n") << false << QList<int>{} << true
                                                   << 3;
}

// What a library's discovery says of the nodes it could not list.
void TestPortLibraryInfo::tellsThatTheNodeListIsCut()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, longerThanBuffer);
    QFETCH(QList<int>, moreUniverses);
    QFETCH(bool, cut);
    QFETCH(int, moreNodes);
    discoveryText = text;
    discoveryLongerThanBuffer = longerThanBuffer;

    // The three other exports are null; discovery works without them.
    PortLibraryInfo info(nullptr, nullptr, nullptr);
    info.setDiscoverArtNet(discoverArtNet);
    const std::optional<ArtNetNodes> found = info.discoverArtNet(QString(), 1000);
    QVERIFY(found);
    QList<int> more;
    for (const ArtNetNode &node : found->nodes)
        more << node.moreUniverses;
    // Comparing the whole list checks the number of nodes as well: {32765, 0} fits only two.
    QCOMPARE(more, moreUniverses);
    QCOMPARE(found->cut, cut);
    QCOMPARE(found->moreNodes, moreNodes);
}

void TestPortLibraryInfo::parsesAnOutputTest()
{
    const PortOutputTest lit = PortLibraryInfo::parseOutputTest("lit=1\n", true);
    QVERIFY(!lit.problem && !lit.polled);
    // An answer count of 0 has meaning only beside polled: here a node was asked and stayed
    // silent, while the first reply polled nobody.
    const PortOutputTest silent = PortLibraryInfo::parseOutputTest("lit=1\npolled=10.0.0.5\nanswered=0\n", true);
    QCOMPARE(silent.polled, std::optional<QString>("10.0.0.5"));
    QCOMPARE(silent.answered, 0);
    QCOMPARE(PortLibraryInfo::parseOutputTest("lit=1\npolled=2.255.255.255\nanswered=3\n", true).answered, 3);
    const PortOutputTest failed = PortLibraryInfo::parseOutputTest(
        "reason=held-by\ndetail=held by cups\nholder=cups (pid 812)\n", false);
    QCOMPARE(failed.problem, std::optional<PortProblem>(PortProblem{"held-by", "held by cups", {{"holder", "cups (pid 812)"}}}));
}

void TestPortLibraryInfo::ourLibraryThroughTheProgram()
{
    FakeSystem system;
    QVERIFY(system.make());
    QVERIFY(QDir(system.dir.path()).mkpath("config/DLPortIO"));
    // The stored, chosen and default simulated ports have different file names, so the results
    // below show which setting won.
    const QString stored = "sim:" + system.dir.filePath("stored.sim");
    QFile config(system.configFile());
    QVERIFY(config.open(QIODevice::WriteOnly));
    // The comment line is there to be found again after the store further down.
    config.write(("# the hall\nport=" + stored + "\n").toUtf8());
    config.close();
    QVERIFY(system.addNode("forbidden"));  // a parallel port that this user may not open
    // Root could open the forbidden node, and the no-permission problem expected below would never
    // arise.
    QVERIFY2(obeyFilePermissions(), "root's power over file permissions could not be dropped");

    system.enter();
    const QString chosen = "sim:" + system.dir.filePath("chosen.sim");
    // Set before the library is loaded, so that its first look at the settings already finds the
    // variable.
    qputenv("DLPORTIO_PORT", chosen.toUtf8());

    const LptPort port(QStringList{realLibraryDir});
    QCOMPARE(port.libraryStatus(), PortLibraryStatus::Ready);
    const PortLibraryInfo info = port.libraryInfo();
    QVERIFY(info.describesState() && info.listsOutputs() && info.storesChoice());

    const std::optional<PortLibraryState> state = info.state();
    QVERIFY(state);
    // The environment's setting plays, yet the stored one is still reported beside it, so a user
    // can be told what is being overridden.
    QCOMPARE(state->setting, chosen);
    QCOMPARE(state->driver, QString("sim"));
    QCOMPARE(state->source, QString("environment"));
    QVERIFY(state->environmentOverrides);
    QCOMPARE(state->environment, std::optional<QString>(chosen));
    QCOMPARE(state->stored, std::optional<QString>(stored));
    QCOMPARE(state->configFile, config.fileName());
    QVERIFY(!state->problem);
    QVERIFY(!state->fallbackFrom);

    const std::optional<QList<PortOutput>> outputs = info.outputs();
    QVERIFY(outputs);
    // The parallel and simulated ports; the network outputs list themselves
    // after the simulated port, and none of them plays.
    QStringList settings;
    QStringList otherDrivers;
    // Each simulated or parallel port becomes a line with its flags; other drivers are noted once
    // each. A playing output of another driver would be left out of both lists.
    for (const PortOutput &output : *outputs) {
        if (output.driver == QLatin1String("sim") || output.driver == QLatin1String("ppdev"))
            settings << output.setting + (output.playing ? " playing" : "") + (output.usable ? " usable" : "");
        else if (!output.playing && !otherDrivers.contains(output.driver))
            otherDrivers << output.driver;
    }
    QCOMPARE(otherDrivers, QStringList({"artnet", "sacn", "dmxusb"}));
    // The order counts too: the default simulated port, the forbidden node without either flag,
    // then the chosen port, which is listed though it is not the default.
    QCOMPARE(settings, QStringList({"sim:" + system.defaultSimFile() + " usable", system.node(),
                                    chosen + " playing usable"}));
    const auto node = std::find_if(outputs->begin(), outputs->end(),
                                   [&](const PortOutput &output) { return output.setting == system.node(); });
    QVERIFY(node != outputs->end() && node->problem);
    QCOMPARE(node->problem->reason, QString("no-permission"));
    QCOMPARE(node->problem->arguments.value("device"), system.node());
    QCOMPARE(node->problem->arguments.value("group"), QString("lp"));

    // Stored for the next start, which DLPORTIO_PORT still overrides.
    const std::optional<PortChoiceStored> done = info.store(QStringLiteral("/dev/parport3"));
    QVERIFY(done);
    QVERIFY2(done->stored, qPrintable(done->message));
    QVERIFY2(done->message.contains("DLPORTIO_PORT"), qPrintable(done->message));
    QVERIFY(config.open(QIODevice::ReadOnly));
    // Only the port line was replaced; the comment above it survives.
    QCOMPARE(config.readAll(), QByteArray("# the hall\nport=/dev/parport3\n"));
    config.close();

    // A refusal is a set optional with stored false, unlike the empty one from a library that
    // cannot store at all.
    const std::optional<PortChoiceStored> refused = info.store(QStringLiteral("lpt1"));
    QVERIFY(refused && !refused->stored);
    QVERIFY2(refused->message.contains("lpt1"), qPrintable(refused->message));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPortLibraryInfo)
#include "tst_portlibraryinfo.moc"
