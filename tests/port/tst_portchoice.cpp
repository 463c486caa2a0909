// Which port the driver library takes: the variable over the configuration
// file over the first openable device over the simulated port.

#include "port/portchoice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

using dlportio::PortSetting;

namespace {

// Keeps "not there at all" apart from "there but empty" in the text columns: an empty cell is a
// variable set to nothing, which has rows of its own.
const QString unset = QStringLiteral("<unset>");
// Handed in as an input, so the expected path is the same whoever runs the test and whatever their
// runtime folder is.
const std::string defaultSim = "/run/user/1000/DLPortIO.sim";

// Used for inputs and expected values alike: "<unset>" becomes nullopt, while "" becomes an
// optional that holds an empty string.
std::optional<std::string> optionalText(const QString &text)
{
    if (text == unset)
        return std::nullopt;
    return text.toStdString();
}

} // namespace

// The table-driven slots hand over every input themselves, so the machine's own variables, files
// and ports cannot change their result. Only readsTheProcessEnvironmentAndConfigFile() goes
// through the real environment and a file on disk.
class PortChoiceTest : public QObject
{
    Q_OBJECT

private slots:
    void choosesBySourceOrder_data();
    void choosesBySourceOrder();
    void configFileLocation_data();
    void configFileLocation();
    void defaultSimulatedFile_data();
    void defaultSimulatedFile();
    void readsTheProcessEnvironmentAndConfigFile();
    void recordsWhatTheChoiceWasMadeFrom_data();
    void recordsWhatTheChoiceWasMadeFrom();
};

// Cells are streamed in the order of the addColumn calls and must match the column types. Qt Test
// turns string literals into QString, but the bool and int cells must be given as exactly those
// types.
void PortChoiceTest::choosesBySourceOrder_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("device");  // the first openable one, empty: none
    QTest::addColumn<bool>("expectDevice");
    QTest::addColumn<QString>("expectedPath");
    QTest::addColumn<QString>("expectedSource");
    // One for each source that was present but refused; an absent source or an empty variable adds
    // none.
    QTest::addColumn<int>("warnings");
    // True just where neither the variable nor the file gave a valid setting: a decided choice
    // must not go looking for devices.
    QTest::addColumn<bool>("deviceProbed");

    const QString conf = "/home/u/.config/DLPortIO/port.conf";
    const QString sim = QString::fromStdString(defaultSim);
    // A bare "sim" names no file, so the path is the default one, though the file and a device
    // offer something else.
    QTest::newRow("variable sim") << "sim" << "port=/dev/parport1" << "/dev/parport0"
                                  << false << sim << "DLPORTIO_PORT" << 0 << false;
    QTest::newRow("variable sim file") << "sim:/x/y.sim" << unset << "/dev/parport0"
                                       << false << "/x/y.sim" << "DLPORTIO_PORT" << 0 << false;
    QTest::newRow("variable device") << "/dev/parport3" << "port=sim" << "/dev/parport0"
                                     << true << "/dev/parport3" << "DLPORTIO_PORT" << 0 << false;
    // Falls through to the file without a warning, unlike the malformed variable in the next row,
    // which costs one.
    QTest::newRow("empty variable counts as unset") << "" << "port=sim:/c.sim" << ""
                                                    << false << "/c.sim" << conf << 0 << false;
    QTest::newRow("invalid variable, then config") << "parport0" << "port=/dev/parport1" << ""
                                                   << true << "/dev/parport1" << conf << 1 << false;
    // The refused variable gives the one warning; the path is then the default because the file
    // says a bare "sim", not because nothing was chosen.
    QTest::newRow("sim: without a path is invalid") << "sim:" << "port=sim" << ""
                                                    << false << sim << conf << 1 << false;
    QTest::newRow("config over device") << unset << "port=/dev/parport2" << "/dev/parport0"
                                        << true << "/dev/parport2" << conf << 0 << false;
    // Blanks around the key, the equals sign and the value are dropped, and an unknown key such as
    // colour is passed over without a warning.
    QTest::newRow("config with comments and blanks")
        << unset << "# where the lamps are\n\n  port = sim:/c.sim  \ncolour=red\n" << "/dev/parport0"
        << false << "/c.sim" << conf << 0 << false;
    QTest::newRow("trailing comment after the device")
        << unset << "port = /dev/parport0   # my LPT1\n" << "" << true << "/dev/parport0" << conf << 0 << false;
    QTest::newRow("trailing comment after a tab") << unset << "port=sim:/c.sim\t#lamps\n" << ""
                                                 << false << "/c.sim" << conf << 0 << false;
    // A # starts a comment only after a blank or a tab, as in the two rows above; here it follows
    // a letter and stays in the file name.
    QTest::newRow("a # inside the path is part of it") << unset << "port=sim:/tmp/a#b.sim\n" << ""
                                                      << false << "/tmp/a#b.sim" << conf << 0 << false;
    // Once the comment is cut the value is empty. That counts as a refused setting, not as a
    // missing one, hence one warning before the device is taken; a file with no port line gives
    // none.
    QTest::newRow("only a comment after the key: invalid, then device")
        << unset << "port= # none yet\n" << "/dev/parport0" << true << "/dev/parport0" << "first parallel port"
        << 1 << true;
    QTest::newRow("last port line wins") << unset << "port=sim:/a.sim\nport=sim:/b.sim\n" << ""
                                         << false << "/b.sim" << conf << 0 << false;
    QTest::newRow("commented port line is no setting") << unset << "#port=sim:/a.sim\n" << "/dev/parport0"
                                                       << true << "/dev/parport0" << "first parallel port"
                                                       << 0 << true;
    QTest::newRow("config without port line") << unset << "colour=red\n" << "/dev/parport1"
                                              << true << "/dev/parport1" << "first parallel port" << 0 << true;
    QTest::newRow("invalid config, then device") << unset << "port=lpt1" << "/dev/parport0"
                                                 << true << "/dev/parport0" << "first parallel port" << 1 << true;
    QTest::newRow("no config file, device") << unset << unset << "/dev/parport0"
                                            << true << "/dev/parport0" << "first parallel port" << 0 << true;
    // The device search did run and found nothing, so probed is true although the simulated port
    // is the result.
    QTest::newRow("nothing: simulated port") << unset << unset << ""
                                             << false << sim << "default" << 0 << true;
    // "lpt" and "com1" are each refused, which makes 1 + 1 = 2 warnings.
    QTest::newRow("all invalid: simulated port") << "lpt" << "port=com1" << ""
                                                 << false << sim << "default" << 2 << true;
}

void PortChoiceTest::choosesBySourceOrder()
{
    QFETCH(QString, variable);
    QFETCH(QString, config);
    QFETCH(QString, device);
    QFETCH(bool, expectDevice);
    QFETCH(QString, expectedPath);
    QFETCH(QString, expectedSource);
    QFETCH(int, warnings);
    QFETCH(bool, deviceProbed);

    bool probed = false;
    dlportio::ChoiceInputs inputs;
    inputs.environmentValue = optionalText(variable);
    inputs.configPath = "/home/u/.config/DLPortIO/port.conf";
    inputs.configText = optionalText(config);
    // Takes the place of a search through real ports and notes that it was called. An empty cell
    // becomes nullopt, the answer for no openable device.
    inputs.firstOpenableDevice = [&]() -> std::optional<std::string> {
        probed = true;
        return device.isEmpty() ? std::nullopt : std::optional<std::string>(device.toStdString());
    };
    inputs.defaultSimPath = defaultSim;

    const dlportio::PortChoice choice = dlportio::choosePort(inputs);
    // False only says that the setting is not a device; the path compared next tells which
    // simulated file was meant.
    QCOMPARE(choice.setting.kind == PortSetting::Kind::Device, expectDevice);
    QCOMPARE(QString::fromStdString(choice.setting.path), expectedPath);
    // A substring is enough, so the source text may say more than the column does.
    QVERIFY2(QString::fromStdString(choice.source).contains(expectedSource),
             qPrintable("source: " + QString::fromStdString(choice.source)));
    QCOMPARE(int(choice.warnings.size()), warnings);
    // Each warning has to name every accepted form, so that the user can correct the setting from
    // it. Rewording a form in the library's message means changing this list too.
    for (const std::string &warning : choice.warnings)
        for (const char *form : {"sim, sim:/path", "/dev/parportN", "artnet:HOST", "sacn:HOST", "dmxusb:/dev/ttyUSBn"})
            QVERIFY2(warning.find(form) != std::string::npos, warning.c_str());
    QCOMPARE(probed, deviceProbed);
}

void PortChoiceTest::configFileLocation_data()
{
    QTest::addColumn<QString>("xdgConfigHome");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");

    QTest::newRow("XDG_CONFIG_HOME") << "/x/cfg" << "/home/u" << "/x/cfg/DLPortIO/port.conf";
    QTest::newRow("unset: ~/.config") << unset << "/home/u" << "/home/u/.config/DLPortIO/port.conf";
    QTest::newRow("empty: ~/.config") << "" << "/home/u" << "/home/u/.config/DLPortIO/port.conf";
    // The XDG base directory rules accept absolute paths only, so "cfg" is treated like an unset
    // variable.
    QTest::newRow("relative is ignored") << "cfg" << "/home/u" << "/home/u/.config/DLPortIO/port.conf";
}

void PortChoiceTest::configFileLocation()
{
    QFETCH(QString, xdgConfigHome);
    QFETCH(QString, home);
    QFETCH(QString, expected);

    const QByteArray xdg = xdgConfigHome.toUtf8();
    const QByteArray homeBytes = home.toUtf8();
    // A null pointer stands for the unset variable, as getenv() would return it; the empty row
    // passes a pointer to "" instead, and both must lead to ~/.config.
    const std::string path =
        dlportio::configFilePath(xdgConfigHome == unset ? nullptr : xdg.constData(), homeBytes.constData());
    QCOMPARE(QString::fromStdString(path), expected);
}

void PortChoiceTest::defaultSimulatedFile_data()
{
    QTest::addColumn<QString>("runtimeDir");
    // The column is unsigned, which is why the rows write 1000u and 5u: a plain int would not
    // match its type.
    QTest::addColumn<uint>("uid");
    QTest::addColumn<QString>("expected");

    QTest::newRow("XDG_RUNTIME_DIR") << "/run/user/1000" << 1000u << "/run/user/1000/DLPortIO.sim";
    // /tmp is shared between users, so the user id goes into the file name: 1000 gives
    // DLPortIO-1000.sim. The runtime folder case needs no id.
    QTest::newRow("unset: /tmp with the user id") << unset << 1000u << "/tmp/DLPortIO-1000.sim";
    QTest::newRow("relative is ignored") << "run" << 5u << "/tmp/DLPortIO-5.sim";
}

void PortChoiceTest::defaultSimulatedFile()
{
    QFETCH(QString, runtimeDir);
    QFETCH(uint, uid);
    QFETCH(QString, expected);

    const QByteArray dir = runtimeDir.toUtf8();
    const std::string path = dlportio::defaultSimPath(runtimeDir == unset ? nullptr : dir.constData(), uid);
    QCOMPARE(QString::fromStdString(path), expected);
}

void PortChoiceTest::readsTheProcessEnvironmentAndConfigFile()
{
    QTemporaryDir config;
    QVERIFY2(config.isValid(), qPrintable(config.errorString()));
    // Opening a file for writing does not create its folder, so this has to come first.
    QVERIFY(QDir(config.path()).mkpath("DLPortIO"));
    QFile file(config.filePath("DLPortIO/port.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("port=sim:/from/the/config.sim\n");
    // Closing writes out the buffered line; before that the library could find the file empty.
    file.close();

    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // A value inherited from the caller's shell would win over the file just written.
    qunsetenv("DLPORTIO_PORT");
    dlportio::PortChoice choice = dlportio::choosePortFromEnvironment();
    QCOMPARE(QString::fromStdString(choice.setting.path), QString("/from/the/config.sim"));
    QCOMPARE(QString::fromStdString(choice.source), file.fileName());

    // The file is still in place, so this shows the variable winning over a valid stored setting.
    qputenv("DLPORTIO_PORT", "sim:/from/the/variable.sim");
    choice = dlportio::choosePortFromEnvironment();
    QCOMPARE(QString::fromStdString(choice.setting.path), QString("/from/the/variable.sim"));
    qunsetenv("DLPORTIO_PORT");
}

void PortChoiceTest::recordsWhatTheChoiceWasMadeFrom_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("config");
    // The enum travels as an int, in the rows and in the comparison.
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("stored");       // <unset>: none
    QTest::addColumn<QString>("environment");  // <unset>: none

    using dlportio::ChoiceSource;
    // The stored value is recorded even when the variable decides, with the key and the trailing
    // comment cut off.
    QTest::newRow("variable over a stored choice") << "sim:/v.sim" << "port=/dev/parport1 # lab\n"
                                                   << int(ChoiceSource::Environment) << "/dev/parport1"
                                                   << "sim:/v.sim";
    QTest::newRow("stored choice") << unset << "port=sim:/c.sim\n" << int(ChoiceSource::ConfigFile)
                                   << "sim:/c.sim" << unset;
    // The refused text is kept as written, while the source drops to Automatic.
    QTest::newRow("invalid stored choice is still shown") << unset << "port=lpt1\n" << int(ChoiceSource::Automatic)
                                                          << "lpt1" << unset;
    // An empty variable is recorded as absent, not as an empty string.
    QTest::newRow("empty variable, nothing stored") << "" << unset << int(ChoiceSource::Automatic) << unset
                                                    << unset;
}

void PortChoiceTest::recordsWhatTheChoiceWasMadeFrom()
{
    QFETCH(QString, variable);
    QFETCH(QString, config);
    QFETCH(int, source);
    QFETCH(QString, stored);
    QFETCH(QString, environment);

    dlportio::ChoiceInputs inputs;
    inputs.environmentValue = optionalText(variable);
    inputs.configPath = "/home/u/.config/DLPortIO/port.conf";
    inputs.configText = optionalText(config);
    // No device is ever offered, so the outcome does not depend on the machine's ports.
    inputs.firstOpenableDevice = [] { return std::optional<std::string>(); };
    inputs.defaultSimPath = defaultSim;

    const dlportio::PortChoice choice = dlportio::choosePort(inputs);
    QCOMPARE(int(choice.kind), source);
    // Comparing the optionals themselves tells nullopt from an empty string, which a comparison of
    // plain text would miss.
    QCOMPARE(choice.stored, optionalText(stored));
    QCOMPARE(choice.environmentValue, optionalText(environment));
    // Expected in every row, also where there was no file text to read.
    QCOMPARE(QString::fromStdString(choice.configPath), QString("/home/u/.config/DLPortIO/port.conf"));
}

QTEST_GUILESS_MAIN(PortChoiceTest)
#include "tst_portchoice.moc"
