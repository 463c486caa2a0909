// Outputs played together ("sim+artnet:..."): every write reaches each of
// them, the keys come from the first output that has any, and without one the
// status register reads as no key pressed. Once through the driver table in
// this process, once through libDLPortIO.so in a fresh one.

#include "port/drivers.h"
#include "port/simport.h"
#include "tests/port/dmxtestsupport.h"
#include "tests/port/udpreceiver.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using dlportio::FrontPanelKey;

namespace {

// %S: the simulated port's file, %A and %B: two loopback receivers.
QString filledIn(QString setting, const QString &simFile, const UdpReceiver &a, const UdpReceiver &b)
{
    // Chained replacements work on the by-value copy, so the caller's text stays as it was. A
    // placeholder the setting does not use is skipped, which lets one helper serve rows with one,
    // two or three outputs.
    return setting.replace("%S", simFile).replace("%A", a.address()).replace("%B", b.address());
}

} // namespace

// Qt Test runs the slots in the order of their declaration and pairs each test with the "_data"
// slot of the same name. All tests share one simulated port, so each one that holds a key puts the
// status back to "no key" for the next.
class CombinedTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesReachEveryOutputKeysComeFromTheFirstWithKeys_data();
    void writesReachEveryOutputKeysComeFromTheFirstWithKeys();
    void anOutputThatCannotPlayIsLeftOut();
    void combinedSettingThroughTheLibrary();
    void toolsFindTheSimulatedPortAmongThem_data();
    void toolsFindTheSimulatedPortAmongThem();
    void lumoraPortShowsTheSimulatedPortOfACombination();

private:
    QTemporaryDir dir;
    QString simFile;
    // The test's own view of the port file: it plays the front panel by setting the status, and
    // sees what the outputs wrote. Declared after dir, so it is destroyed before the directory is
    // removed.
    std::unique_ptr<dlportio::SimPort> sim;
};

// Opening the port here also creates its file, before a setting that names it is opened. A failure
// in this slot makes Qt Test skip the other tests.
void CombinedTest::initTestCase()
{
    QVERIFY(dir.isValid());
    simFile = dir.filePath("port.sim");
    dlportio::SimPort::Opened opened = dlportio::SimPort::open(simFile.toStdString());
    QVERIFY2(opened.port, opened.error.c_str());
    sim = std::move(opened.port);
}

void CombinedTest::writesReachEveryOutputKeysComeFromTheFirstWithKeys_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("keysSeen");     // the held key shows on the status register
    // Whether the two register writes also arrive in the simulated port's file.
    QTest::addColumn<bool>("simWritten");
    QTest::addColumn<int>("universeOfB");   // -1: no second network output

    QTest::newRow("sim+artnet") << "sim:%S+artnet:%A?universe=3" << true << true << -1;
    // The network output comes first but offers no keys, so the search for keys has to pass over
    // it and reach the second part.
    QTest::newRow("artnet+sim: keys from the simulated port all the same") << "artnet:%A+sim:%S" << true << true << -1;
    QTest::newRow("artnet+sacn: no keys, status 127") << "artnet:%A+sacn:%B?universe=9" << false << false << 9;
    QTest::newRow("sim+artnet+sacn") << "sim:%S+artnet:%A+sacn:%B?universe=5" << true << true << 5;
}

void CombinedTest::writesReachEveryOutputKeysComeFromTheFirstWithKeys()
{
    QFETCH(QString, setting);
    QFETCH(bool, keysSeen);
    QFETCH(bool, simWritten);
    QFETCH(int, universeOfB);

    UdpReceiver a;
    UdpReceiver b;
    const std::string text = filledIn(setting, simFile, a, b).toStdString();
    // The table is asked with the whole text, and the combination has to be recognised before one
    // of its parts claims it.
    const dlportio::Driver *driver = dlportio::driverFor(text);
    QVERIFY(driver);
    QCOMPARE(QString(driver->name), QString("combined"));
    const std::optional<dlportio::OutputProblem> wrong = driver->problem(text);
    QVERIFY2(!wrong, wrong ? wrong->detail.c_str() : "");
    dlportio::OutputProblem problem;
    std::unique_ptr<dlportio::Output> output = driver->open(text, problem);
    QVERIFY2(output, problem.detail.c_str());

    // The key is held only around the one read. It is released before the comparisons, because a
    // failing QCOMPARE returns from the function and would leave the key down for the following
    // rows.
    sim->setStatus(dlportio::statusWithKeyHeld(FrontPanelKey::Sync));
    const int status = output->read(889);
    sim->setStatus(dlportio::statusNoKey);
    QCOMPARE(status, keysSeen ? int(dlportio::statusWithKeyHeld(FrontPanelKey::Sync)) : 127);
    QCOMPARE(output->hasInputs(), keysSeen);

    // The rows share one port whose counter keeps running, so only the difference counts: one data
    // write and one control write make 2.
    const std::uint64_t before = sim->writeCount();
    output->write(888, 0x5A);
    output->write(890, 4);
    QCOMPARE(sim->writeCount() - before, simWritten ? 2u : 0u);
    if (simWritten)
        QCOMPARE(sim->data(), 0x5A);
    // Read-modify-write of the control register reads back what was written.
    QCOMPARE(output->read(890), 4);
    // This holds for the row without a simulated port too: the combination must give back written
    // values even when network outputs are all it has.
    QCOMPARE(output->read(888), 0x5A);

    // An Art-Net DMX packet has an 18-byte header, and the slots follow it. 0x5A is binary
    // 01011010, so lamps 2, 4, 5 and 7 are lit. Taking everything after the header makes surplus
    // slots fail as well.
    QCOMPARE(a.next().mid(18), lampSlots(0x5A, 8));
    if (universeOfB >= 0) {
        const QByteArray packet = b.next();
        // In an sACN packet the universe is a two-byte number with its high byte first, at 113 and
        // 114. For universes 5 and 9 the low byte alone carries the number. The slots start at
        // 126, after the start code at 125.
        QCOMPARE(byteAt(packet, 114), universeOfB);
        QCOMPARE(packet.mid(126, 8), lampSlots(0x5A, 8));
    }
}

// A simulated port whose file cannot be made: the others play on without it;
// when none can play, the first one's problem is the combination's.
void CombinedTest::anOutputThatCannotPlayIsLeftOut()
{
    UdpReceiver a;
    UdpReceiver b;
    // Nothing can be created under /proc, not even by root, so this part fails on every Linux
    // machine whatever the user's rights.
    const std::string playsOn = filledIn("sim:/proc/lumora-none/port.sim+artnet:%A", simFile, a, b).toStdString();
    dlportio::OutputProblem openProblem;
    std::unique_ptr<dlportio::Output> output = dlportio::driverFor(playsOn)->open(playsOn, openProblem);
    QVERIFY2(output, openProblem.detail.c_str());
    // One part that plays is enough: the combination reports no problem, though its first part
    // failed to open. The keys would have come from that part, so the status falls back to 127.
    QVERIFY(!output->problem());
    QVERIFY(!output->hasInputs());
    QCOMPARE(int(output->read(889)), 127);
    output->write(888, 0x81);
    QCOMPARE(a.next().mid(18), lampSlots(0x81, 8));

    const std::string nonePlays = "sim:/proc/lumora-none/a.sim+sim:/proc/lumora-none/b.sim";
    output = dlportio::driverFor(nonePlays)->open(nonePlays, openProblem);
    // Even with no part able to play, opening yields an object; the failure is told by its
    // problem() instead of a null pointer.
    QVERIFY(output);
    const std::optional<dlportio::OutputProblem> problem = output->problem();
    QVERIFY(problem);
    QVERIFY2(QString::fromStdString(problem->detail).contains("/proc/lumora-none/a.sim"), problem->detail.c_str());
    // The reason and its arguments are the first part's too.
    QCOMPARE(problem->reason, std::string(DLPORTIO_REASON_CANNOT_OPEN));
    QCOMPARE(problem->argument(DLPORTIO_ARGUMENT_FILE), std::string("/proc/lumora-none/a.sim"));
    // The missing directory gives ENOENT. The expected text is taken from strerror, so it does not
    // depend on the wording of the C library.
    QCOMPARE(problem->argument(DLPORTIO_ARGUMENT_SYSTEM_ERROR), std::string(std::strerror(ENOENT)));
}

void CombinedTest::combinedSettingThroughTheLibrary()
{
    UdpReceiver receiver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DLPORTIO_PORT", "sim:" + simFile + "+artnet:" + receiver.address() + "?universe=3");
    sim->setStatus(dlportio::statusWithKeyHeld(FrontPanelKey::Effect));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    // The probe is a process of its own because the library chooses its port once per process. It
    // carries out its arguments in order, "r889" reading a register and "w888=129" writing one,
    // and prints a line for each.
    probe.start(DLPORTIO_PROBE, {DLPORTIO_LIBRARY, "r889", "w888=129", "w890=4", "r890"});
    const bool finished = probe.waitForFinished(10000);
    // Released after the probe has ended, as it must still see the key, and before the first check
    // that could return early.
    sim->setStatus(dlportio::statusNoKey);
    QVERIFY(finished);
    QCOMPARE(probe.readAllStandardError(), QByteArray());
    QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
             QStringList({"r889=255", "w888=129", "w890=4", "r890=4"}));
    QCOMPARE(sim->data(), 129);
    QCOMPARE(sim->control(), 4);
    const QByteArray packet = receiver.next();
    // Byte 14 of an Art-Net DMX packet is the low byte of the universe, here the 3 from the
    // setting.
    QCOMPARE(byteAt(packet, 14), 3);
    QCOMPARE(packet.mid(18), lampSlots(129, 8));
}

void CombinedTest::toolsFindTheSimulatedPortAmongThem_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("simulated");  // the simulated port of the test is opened
    // The device named by a parallel port part, which the caller can tell the user about; blank in
    // the other rows.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("error");

    QTest::newRow("simulated port first") << "sim:%S+artnet:127.0.0.1:9" << true << "" << "";
    QTest::newRow("simulated port second") << "artnet:127.0.0.1:9+sim:%S" << true << "" << "";
    QTest::newRow("a parallel port among them") << "/dev/parport3+sacn:multicast" << false << "/dev/parport3"
                                                << "has no simulated port";
    QTest::newRow("network alone") << "artnet:127.0.0.1:9" << false << "" << "has no simulated port";
}

void CombinedTest::toolsFindTheSimulatedPortAmongThem()
{
    QFETCH(QString, setting);
    QFETCH(bool, simulated);
    QFETCH(QString, device);
    QFETCH(QString, error);

    UdpReceiver unused;
    // The receiver only satisfies filledIn's parameters, since these rows use no placeholder but
    // %S.
    const dlportio::SimPort::Opened opened =
        dlportio::SimPort::openSetting(filledIn(setting, simFile, unused, unused).toStdString());
    QCOMPARE(opened.port != nullptr, simulated);
    // Comparing the path proves that it was cut at the "+" and did not swallow the network part.
    if (simulated)
        QCOMPARE(QString::fromStdString(opened.port->path()), simFile);
    QCOMPARE(QString::fromStdString(opened.device), device);
    QVERIFY2(QString::fromStdString(opened.error).contains(error), opened.error.c_str());
}

void CombinedTest::lumoraPortShowsTheSimulatedPortOfACombination()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DLPORTIO_PORT", "sim:" + simFile + "+artnet:127.0.0.1:9");
    sim->setStatus(dlportio::statusWithKeyHeld(FrontPanelKey::Reverse));
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(LUMORA_PORT_TOOL, {"show"});
    const bool finished = tool.waitForFinished(10000);
    sim->setStatus(dlportio::statusNoKey);
    QVERIFY(finished);
    QCOMPARE(tool.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split('\n');
    // simplified() folds the padding between label and value into one space. The line must name
    // the simulated part alone, without the "+artnet" part of the setting.
    QCOMPARE(lines.value(0).simplified(), "port sim:" + simFile);
    QVERIFY2(lines.filter(QRegularExpression("^key +reverse$")).size() == 1, qPrintable(lines.join('\n')));
}

// QProcess needs a QCoreApplication, which this main provides without a display. The moc file is
// included because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(CombinedTest)
#include "tst_combined.moc"
