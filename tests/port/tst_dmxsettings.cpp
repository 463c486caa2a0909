// The settings of the Art-Net, sACN, USB-DMX and combined outputs: which are
// taken as they are, and what a malformed one says before the next source of
// settings is asked.

#include "port/drivers.h"
#include "port/portchoice.h"

#include <QTest>

using dlportio::PortSetting;

namespace {

// Drives the setting parser and the choice of port from tables of strings, without touching a real
// device or configuration file. Each string from a table is judged twice: by parsePortSetting
// directly, and through choose(), where it stands for the environment variable and a plain
// simulated port waits in the configuration text. A good string must win with no warning, and a
// bad one must give way to that simulated port, leaving one warning and a problem code. The last
// test puts the bad string in the configuration text instead, so that the default simulated port
// is what remains.
const std::string defaultSim = "/run/user/1000/DLPortIO.sim";

// Asks choosePort with every source under the test's control. The order shows in the tests: the
// variable first, then the configuration text, then the default simulated port.
dlportio::PortChoice choose(const QString &variable, const QString &config)
{
    dlportio::ChoiceInputs inputs;
    inputs.environmentValue = variable.toStdString();
    inputs.configPath = "/home/u/.config/DLPortIO/port.conf";
    inputs.configText = config.toStdString();
    // Finds no device on any machine, so that a real parallel port on the host cannot take the
    // place of the default simulated one.
    inputs.firstOpenableDevice = [] { return std::optional<std::string>(); };
    inputs.defaultSimPath = defaultSim;
    return dlportio::choosePort(inputs);
}

} // namespace

// Holds no state between tests. QTest pairs slots by name: the one ending in _data runs first, and
// its partner then runs once for each row, so both must be renamed together.
class DmxSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void wellFormedSettingsAreTaken_data();
    void wellFormedSettingsAreTaken();
    void malformedSettingSaysWhatAndTheFormThenNextSource_data();
    void malformedSettingSaysWhatAndTheFormThenNextSource();
    void malformedSettingInTheConfigFile();
};

void DmxSettingsTest::wellFormedSettingsAreTaken_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("text");  // what the library acts on

    // Needed for the row with a bare "sim", whose written-out form contains the default path.
    const QString sim = QString::fromStdString(defaultSim);
    QTest::newRow("artnet unicast") << "artnet:10.0.0.50" << "artnet" << "artnet:10.0.0.50";
    // Channel 505 is the top because eight lamps follow from it: 505 + 7 = 512, the last slot.
    // indicators=0 changes nothing, yet it must stay in the text.
    QTest::newRow("artnet broadcast, every option at its top")
        << "artnet:2.255.255.255:6455?universe=32767&channel=505&level=255&indicators=0" << "artnet"
        << "artnet:2.255.255.255:6455?universe=32767&channel=505&level=255&indicators=0";
    QTest::newRow("artnet lowest values") << "artnet:10.255.255.255?universe=0&channel=1&level=1"
                                          << "artnet" << "artnet:10.255.255.255?universe=0&channel=1&level=1";
    QTest::newRow("sacn unicast") << "sacn:192.168.1.20?universe=63999&priority=200"
                                  << "sacn" << "sacn:192.168.1.20?universe=63999&priority=200";
    // The word multicast stands in the host's place and can carry a port like an address. Priority
    // 0 is a value of its own, not a missing one.
    QTest::newRow("sacn multicast with a port") << "sacn:multicast:5569?universe=1&priority=0"
                                                << "sacn" << "sacn:multicast:5569?universe=1&priority=0";
    // With the four indicators after the eight lamps, twelve slots are used: 501 + 11 = 512.
    QTest::newRow("dmxusb with indicators at channel 501")
        << "dmxusb:/dev/ttyUSB0?channel=501&indicators=1" << "dmxusb" << "dmxusb:/dev/ttyUSB0?channel=501&indicators=1";
    // The one row whose text differs from its setting: the bare "sim" gains its path, so the
    // stored form no longer depends on a default.
    QTest::newRow("sim+artnet: sim written out") << "sim+artnet:10.0.0.50?universe=3" << "combined"
                                                 << "sim:" + sim + "+artnet:10.0.0.50?universe=3";
    QTest::newRow("parport+sacn multicast") << "/dev/parport0+sacn:multicast" << "combined"
                                            << "/dev/parport0+sacn:multicast";
    QTest::newRow("three outputs") << "sim:/x.sim+artnet:10.0.0.1+dmxusb:/dev/ttyUSB1" << "combined"
                                   << "sim:/x.sim+artnet:10.0.0.1+dmxusb:/dev/ttyUSB1";
    // '+' in a file name stays a file name when the rest is no setting.
    QTest::newRow("plus inside a simulated port's file") << "sim:/tmp/a+b.sim" << "sim" << "sim:/tmp/a+b.sim";
}

// Checks the parser alone first, then the same string as the environment's value, so a failure
// tells which of the two layers broke.
void DmxSettingsTest::wellFormedSettingsAreTaken()
{
    QFETCH(QString, setting);
    QFETCH(QString, driver);
    QFETCH(QString, text);

    const auto parsed = dlportio::parsePortSetting(setting.toStdString(), defaultSim);
    QVERIFY(parsed);
    QCOMPARE(QString::fromStdString(parsed->text()), text);
    // The driver is looked up by the written-out text, not by what the user typed, so this text
    // must itself be a setting that a driver claims.
    const dlportio::Driver *claimer = dlportio::driverFor(parsed->text());
    QVERIFY(claimer);
    QCOMPARE(QString(claimer->name), driver);

    // The configuration names a different, valid port. Had the variable been passed over, the text
    // would read sim:/c.sim.
    const dlportio::PortChoice choice = choose(setting, "port=sim:/c.sim");
    QCOMPARE(QString::fromStdString(choice.setting.text()), text);
    QCOMPARE(QString::fromStdString(choice.source), QString("DLPORTIO_PORT"));
    QCOMPARE(int(choice.warnings.size()), 0);
}

void DmxSettingsTest::malformedSettingSaysWhatAndTheFormThenNextSource_data()
{
    QTest::addColumn<QString>("setting");
    // Matched anywhere in the warning, so a row needs just the telling part of the sentence.
    QTest::addColumn<QString>("what");  // the words that say what is wrong
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("reason");   // the code a program words it by
    QTest::addColumn<QString>("address");  // not-ipv4's argument, "" for none

    const QString artnet = "artnet:HOST[:PORT][?universe=U&channel=C&level=L&indicators=1]";
    const QString sacn = "sacn:HOST|multicast[:PORT][?universe=U&channel=C&level=L&priority=P&indicators=1]";
    const QString dmxusb = "dmxusb:/dev/ttyUSBn[?channel=C&level=L&indicators=1]";

    // Two codes cover the table: not-ipv4 when the host is at fault, bad-setting for the other
    // mistakes.
    const QString bad = "bad-setting";
    const QString notIpv4 = "not-ipv4";
    // An empty host counts as a wrong address, so the code is not-ipv4 although the address
    // argument is empty.
    QTest::newRow("no host") << "artnet:" << "\"\" is not an IPv4 address" << artnet << notIpv4 << "";
    QTest::newRow("octet over 255") << "artnet:10.0.0.500" << "\"10.0.0.500\" is not an IPv4 address" << artnet
                                    << notIpv4 << "10.0.0.500";
    QTest::newRow("a name is not looked up") << "artnet:node.local" << "\"node.local\" is not an IPv4" << artnet
                                             << notIpv4 << "node.local";
    QTest::newRow("port 0") << "artnet:10.0.0.1:0" << "UDP port must be a whole number from 1 to 65535" << artnet
                            << bad << "";
    QTest::newRow("port too big") << "artnet:10.0.0.1:65536" << "from 1 to 65535, not \"65536\"" << artnet << bad
                                  << "";
    QTest::newRow("artnet universe over 15 bits") << "artnet:10.0.0.1?universe=32768"
                                                  << "universe must be a whole number from 0 to 32767" << artnet
                                                  << bad << "";
    QTest::newRow("negative universe") << "artnet:10.0.0.1?universe=-1" << "not \"-1\"" << artnet << bad << "";
    // One past the top: lamps from 506 would need slot 513.
    QTest::newRow("channel 506") << "artnet:10.0.0.1?channel=506" << "channel must be a whole number from 1 to 505"
                                 << artnet << bad << "";
    QTest::newRow("channel 0") << "artnet:10.0.0.1?channel=0" << "from 1 to 505, not \"0\"" << artnet << bad << "";
    // The channel's range depends on another option, here given before it. Channel 502 would do
    // for lamps alone (502 + 7 = 509), but with indicators the last slot would be 513.
    QTest::newRow("indicators past 512") << "artnet:10.0.0.1?indicators=1&channel=502"
                                         << "from 1 to 501, not \"502\" (with indicators=1" << artnet << bad << "";
    QTest::newRow("level 0") << "artnet:10.0.0.1?level=0" << "level must be a whole number from 1 to 255" << artnet
                             << bad << "";
    QTest::newRow("level 256") << "artnet:10.0.0.1?level=256" << "not \"256\"" << artnet << bad << "";
    QTest::newRow("indicators 2") << "artnet:10.0.0.1?indicators=2" << "indicators must be a whole number from 0 to 1"
                                  << artnet << bad << "";
    QTest::newRow("priority is sACN's") << "artnet:10.0.0.1?priority=100" << "unknown option \"priority\"" << artnet
                                        << bad << "";
    // Both values are in range; the repetition itself is refused, rather than one of the two
    // winning silently.
    QTest::newRow("option twice") << "artnet:10.0.0.1?universe=1&universe=2" << "universe is given twice" << artnet
                                  << bad << "";
    QTest::newRow("option without value") << "artnet:10.0.0.1?universe" << "\"universe\" is not an option of the form"
                                          << artnet << bad << "";
    // The trailing '&' starts another option, which is empty and is refused as such.
    QTest::newRow("empty option") << "artnet:10.0.0.1?universe=1&" << "\"\" is not an option" << artnet << bad << "";
    // The lower bound differs by protocol: Art-Net takes universe 0, sACN starts at 1.
    QTest::newRow("sacn universe 0") << "sacn:10.0.0.1?universe=0" << "universe must be a whole number from 1 to 63999"
                                     << sacn << bad << "";
    QTest::newRow("sacn universe 64000") << "sacn:multicast?universe=64000" << "not \"64000\"" << sacn << bad << "";
    QTest::newRow("sacn priority 201") << "sacn:multicast?priority=201" << "priority must be a whole number from 0 to 200"
                                       << sacn << bad << "";
    // The word must match whole; with anything after it, the host is judged as an address.
    QTest::newRow("multicast misspelt") << "sacn:multicasting" << "\"multicasting\" is not an IPv4 address" << sacn
                                        << notIpv4 << "multicasting";
    // Shared by the six IPv6 rows. The sentence is more exact than for other bad hosts, but the
    // code stays not-ipv4.
    const QString ipv6 = "is an IPv6 address; Art-Net and sACN go to IPv4 addresses only";
    QTest::newRow("artnet IPv6 in brackets") << "artnet:[::1]" << "\"[::1]\" " + ipv6 << artnet << notIpv4 << "[::1]";
    // The quoted address keeps its brackets and loses the port, in the warning and in the argument
    // alike.
    QTest::newRow("artnet IPv6 in brackets with a port") << "artnet:[2001:db8::7]:6454"
                                                         << "\"[2001:db8::7]\" " + ipv6 << artnet << notIpv4
                                                         << "[2001:db8::7]";
    QTest::newRow("artnet IPv6 with a zone") << "artnet:[fe80::1%eth0]:6454?universe=3"
                                             << "\"[fe80::1%eth0]\" " + ipv6 << artnet << notIpv4 << "[fe80::1%eth0]";
    QTest::newRow("sacn IPv6 without brackets") << "sacn:::1" << "\"::1\" " + ipv6 << sacn << notIpv4 << "::1";
    // Without brackets the last ":1" could pass for a port. The whole of 2001:db8::1 must be named
    // as the address, with the options cut off.
    QTest::newRow("sacn IPv6 with options") << "sacn:2001:db8::1?universe=2" << "\"2001:db8::1\" " + ipv6 << sacn
                                            << notIpv4 << "2001:db8::1";
    QTest::newRow("sacn IPv4-mapped IPv6") << "sacn:[::ffff:10.0.0.1]" << "\"[::ffff:10.0.0.1]\" " + ipv6 << sacn
                                           << notIpv4 << "[::ffff:10.0.0.1]";
    // The host ends at its first colon and the rest, "80:90", is taken as the port, hence
    // bad-setting and not not-ipv4.
    QTest::newRow("two colons that are no IPv6") << "artnet:10.0.0.1:80:90" << "from 1 to 65535, not \"80:90\""
                                                 << artnet << bad << "";
    QTest::newRow("dmxusb relative path") << "dmxusb:ttyUSB0" << "\"ttyUSB0\" is not a device path" << dmxusb << bad
                                          << "";
    QTest::newRow("dmxusb has no universe") << "dmxusb:/dev/ttyUSB0?universe=1" << "unknown option \"universe\""
                                            << dmxusb << bad << "";
    // The warning names the faulty part and gives that part's form, not the form of a combination.
    QTest::newRow("a bad part of a combination") << "sim+artnet:1.2.3" << "in artnet:1.2.3: \"1.2.3\" is not an IPv4"
                                                 << artnet << notIpv4 << "1.2.3";
    QTest::newRow("the same output twice") << "sim+sim" << "the output sim is given twice"
                                           << "OUTPUT+OUTPUT[+...], each output once" << bad << "";
}

// A refusal is told twice: as a sentence for a person and as a code with arguments for a program.
// Both must agree with the row.
void DmxSettingsTest::malformedSettingSaysWhatAndTheFormThenNextSource()
{
    QFETCH(QString, setting);
    QFETCH(QString, what);
    QFETCH(QString, form);
    QFETCH(QString, reason);
    QFETCH(QString, address);

    QVERIFY(!dlportio::parsePortSetting(setting.toStdString(), defaultSim));

    const dlportio::PortChoice choice = choose(setting, "port=sim:/c.sim");
    QCOMPARE(QString::fromStdString(choice.setting.text()), QString("sim:/c.sim"));
    QCOMPARE(int(choice.warnings.size()), 1);
    const QString warning = QString::fromStdString(choice.warnings.front());
    // The setting is quoted as typed, right after the name of its source.
    QVERIFY2(warning.startsWith("DLPortIO: DLPORTIO_PORT gives \"" + setting + "\": "), qPrintable(warning));
    QVERIFY2(warning.contains(what), qPrintable(warning));
    QVERIFY2(warning.contains("(the form is " + form + ")"), qPrintable(warning));
    QVERIFY2(warning.endsWith("; ignoring it"), qPrintable(warning));
    QVERIFY(!warning.contains('\n'));

    // And for a program: the code, with the form and the address as arguments.
    QVERIFY(choice.environmentProblem);
    // Read only after the check above, since a failing QVERIFY leaves the test before an empty
    // optional is dereferenced.
    const dlportio::OutputProblem &problem = *choice.environmentProblem;
    QCOMPARE(QString::fromStdString(problem.reason), reason);
    const QString formArgument = QString::fromStdString(problem.argument(DLPORTIO_ARGUMENT_FORM));
    // The argument may be shorter than the form in the sentence, as where ", each output once"
    // follows the form itself; it must be a non-empty beginning of it.
    QVERIFY2(!formArgument.isEmpty() && form.startsWith(formArgument), qPrintable(formArgument));
    // An argument that was not given reads as empty, which is what the bad-setting rows expect.
    QCOMPARE(QString::fromStdString(problem.argument(DLPORTIO_ARGUMENT_ADDRESS)), address);
    QVERIFY(!choice.storedProblem);
}

// With an empty variable the configuration is the first source that says anything. Its universe
// 70000 is over 63999, and no device is found, so the default simulated port is taken.
void DmxSettingsTest::malformedSettingInTheConfigFile()
{
    const dlportio::PortChoice choice = choose("", "port=sacn:multicast?universe=70000\n");
    QCOMPARE(choice.setting.kind, PortSetting::Kind::Simulated);
    QCOMPARE(QString::fromStdString(choice.setting.path), QString::fromStdString(defaultSim));
    QCOMPARE(int(choice.warnings.size()), 1);
    const QString warning = QString::fromStdString(choice.warnings.front());
    // The closing quote comes straight after the value: the line's newline is not part of the
    // setting.
    QVERIFY2(warning.contains("/home/u/.config/DLPortIO/port.conf gives \"sacn:multicast?universe=70000\""),
             qPrintable(warning));
    QVERIFY2(warning.contains("universe must be a whole number from 1 to 63999"), qPrintable(warning));
    // Problems are kept apart by source, so this one must not show up as the environment's.
    QVERIFY(choice.storedProblem);
    QCOMPARE(choice.storedProblem->reason, std::string(DLPORTIO_REASON_BAD_SETTING));
    QVERIFY(!choice.environmentProblem);
}

QTEST_GUILESS_MAIN(DmxSettingsTest)
#include "tst_dmxsettings.moc"
