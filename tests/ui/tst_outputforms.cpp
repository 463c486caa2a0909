// The port dialog's forms on their own: the setting strings they make and
// read back, the fields they refuse as they are typed, the channel range that
// leaves room for the indicator lines, the Port-Address's parts, the group
// fix for USB-DMX, and the virtual front panel that the simulated port's
// form starts.

#include "tests/ui/windowtestsupport.h"
#include "ui/artnetform.h"
#include "ui/outputsettings.h"
#include "ui/sacnform.h"
#include "ui/simulatedportform.h"
#include "ui/usbdmxform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// Exercises the output forms without the dialog that normally holds them. A test builds a form on
// the stack from a hand-made list of outputs, finds its widgets by object name, changes them as a
// user would, and compares the form's setting and problem texts. The parsing functions behind the
// forms are tested directly, with rows from a matching data function. The Art-Net search gets a
// function in place of the network, and device files and the panel program are made in temporary
// folders, so no hardware is needed. The declaration here lets a list of nodes be a test data
// column.
Q_DECLARE_METATYPE(QList<ArtNetNode>)

namespace {

// A USB-DMX interface as the library lists it.
PortOutput usbDmxInterface(const QString &device, bool usable, const QString &detail = {},
                           std::optional<PortProblem> problem = std::nullopt)
{
    // Vendor, product and serial keep their defaults here; a test that needs them sets them on the
    // returned object.
    PortOutput output;
    output.setting = QStringLiteral("dmxusb:") + device;
    output.driver = QStringLiteral("dmxusb");
    output.usable = usable;
    output.detail = detail;
    output.problem = std::move(problem);
    return output;
}

} // namespace

class OutputFormsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests in the order declared. A slot ending in _data is not
    // a test itself: it fills the table for the slot of the same name, which then runs once per
    // row.
    void readsAndWritesSettings_data();
    void readsAndWritesSettings();
    void readsOnlyItsKind();
    void tellsIpv4Addresses_data();
    void tellsIpv4Addresses();
    void artNetFormChecksAsTyped_data();
    void artNetFormChecksAsTyped();
    void artNetShowsThePortAddressParts();
    void artNetFormFindsNodes_data();
    void artNetFormFindsNodes();
    void indicatorsLeaveRoomInTheUniverse();
    void sacnFormMakesItsSetting();
    void usbDmxFormShowsTheGroupFix();
    void usbDmxFormNamesEachInterface_data();
    void usbDmxFormNamesEachInterface();
    void usbDmxFormFindsAStoredInterfaceUnderItsOtherName();
    void simulatedPortFormOpensThePanel();
};

void OutputFormsTest::readsAndWritesSettings_data()
{
    // QFETCH looks columns up by name and type, so a column renamed here must be renamed in the
    // test function as well.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("written");  // what the forms make of it

    QTest::newRow("Art-Net, defaults left out") << QStringLiteral("artnet:10.0.0.50")
                                               << QStringLiteral("artnet:10.0.0.50");
    // The stored options are out of order on purpose: what is written back follows a fixed order
    // of universe, channel, level, indicators, whatever order was read.
    QTest::newRow("Art-Net, every option and a port")
        << QStringLiteral("artnet:2.255.255.255:6455?level=128&universe=3&indicators=1&channel=17")
        << QStringLiteral("artnet:2.255.255.255:6455?universe=3&channel=17&level=128&indicators=1");
    // These four values are the Art-Net defaults. A setting that spells them out comes back as the
    // bare address, so equal choices give equal text.
    QTest::newRow("Art-Net, options at their defaults dropped")
        << QStringLiteral("artnet:10.0.0.5?universe=0&channel=1&level=255&indicators=0")
        << QStringLiteral("artnet:10.0.0.5");
    // The default universe is 1 for sACN but 0 for Art-Net, so universe=1 is dropped here and
    // would be kept in an Art-Net setting.
    QTest::newRow("sACN multicast, priority") << QStringLiteral("sacn:multicast?priority=120&universe=1")
                                             << QStringLiteral("sacn:multicast?priority=120");
    // Priority 0 is a real value and not a sign for "unset", so it has to survive the round trip.
    // 63999 is the highest universe accepted; the row with 64000 below is one past it.
    QTest::newRow("sACN to a receiver") << QStringLiteral("sacn:192.168.1.20:5569?universe=63999&priority=0")
                                        << QStringLiteral("sacn:192.168.1.20:5569?universe=63999&priority=0");
    // 501 is the last first channel that fits with indicators: twelve channels from 501 end at
    // 512.
    QTest::newRow("USB-DMX") << QStringLiteral("dmxusb:/dev/ttyUSB0?channel=501&indicators=1")
                             << QStringLiteral("dmxusb:/dev/ttyUSB0?channel=501&indicators=1");
    // Out of range: the default stands (the library said what was wrong when it chose).
    QTest::newRow("universe out of range") << QStringLiteral("sacn:multicast?universe=64000")
                                           << QStringLiteral("sacn:multicast");
    // Eight lamps from 505 would end at 512, but with four indicators the last channel would be
    // 516. Reading drops the channel back to 1 and keeps the indicators, unlike the form, which
    // moves a channel being edited down to 501.
    QTest::newRow("no room for the indicator lines") << QStringLiteral("artnet:10.0.0.5?channel=505&indicators=1")
                                                     << QStringLiteral("artnet:10.0.0.5?indicators=1");
    // An unreadable level counts as the default 255, and is therefore left out of the written
    // text.
    QTest::newRow("not a number") << QStringLiteral("artnet:10.0.0.5?level=bright")
                                  << QStringLiteral("artnet:10.0.0.5");
}

void OutputFormsTest::readsAndWritesSettings()
{
    QFETCH(QString, stored);
    QFETCH(QString, written);
    QString made;
    // Each reader gives an empty optional for a setting of another kind, so the chain ends at the
    // one that matches. If none did, made would stay empty and the comparison would fail, since
    // each row expects some text.
    if (const auto artNet = readArtNetSetting(stored))
        made = settingText(*artNet);
    else if (const auto sacn = readSacnSetting(stored))
        made = settingText(*sacn);
    else if (const auto usbDmx = readUsbDmxSetting(stored))
        made = settingText(*usbDmx);
    QCOMPARE(made, written);
}

void OutputFormsTest::readsOnlyItsKind()
{
    // Comparing has_value() with false, in place of QVERIFY, prints both values when the check
    // fails.
    QCOMPARE(readArtNetSetting(QStringLiteral("sacn:multicast")).has_value(), false);
    QCOMPARE(readSacnSetting(QStringLiteral("artnet:10.0.0.5")).has_value(), false);
    QCOMPARE(readUsbDmxSetting(QStringLiteral("/dev/parport0")).has_value(), false);
    // The result has two levels: no value means "not a simulated port", while a value holding an
    // empty string means a simulated port with no file named. A caller must test has_value()
    // before looking at the path.
    QCOMPARE(readSimulatedPortSetting(QStringLiteral("sim:/tmp/p.sim")), std::optional<QString>(QStringLiteral("/tmp/p.sim")));
    QCOMPARE(readSimulatedPortSetting(QStringLiteral("sim")), std::optional<QString>(QString()));
    // It shares its first three letters with "sim", so matching on that prefix alone would take it
    // for a simulated port.
    QCOMPARE(readSimulatedPortSetting(QStringLiteral("simple:x")).has_value(), false);
    // The plus sign separates outputs. Spaces around an entry are trimmed and the empty entry
    // after the last plus is dropped, so two outputs come back and not three.
    QCOMPARE(separateOutputs(QStringLiteral("/dev/parport0+ artnet:10.0.0.5 +")),
             (QStringList{QStringLiteral("/dev/parport0"), QStringLiteral("artnet:10.0.0.5")}));
}

void OutputFormsTest::tellsIpv4Addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ipv4");

    QTest::newRow("a node") << QStringLiteral("10.0.0.50") << true;
    QTest::newRow("a broadcast") << QStringLiteral("2.255.255.255") << true;
    QTest::newRow("a number too large") << QStringLiteral("10.0.0.500") << false;
    QTest::newRow("three parts") << QStringLiteral("10.0.50") << false;
    QTest::newRow("five parts") << QStringLiteral("10.0.0.5.1") << false;
    // Some address parsers read a leading zero as octal, which would turn 050 into 40. Refusing
    // the form avoids sending to a different node than the one typed.
    QTest::newRow("a leading zero") << QStringLiteral("10.0.0.050") << false;
    QTest::newRow("a name") << QStringLiteral("node.local") << false;
    QTest::newRow("IPv6") << QStringLiteral("::1") << false;
    // QString's number conversion accepts a plus sign, so converting each part and checking its
    // range is not enough to refuse this text.
    QTest::newRow("a sign") << QStringLiteral("10.0.+0.5") << false;
    // Four parts result from splitting at the dots, but the second is empty; counting parts alone
    // would let it pass.
    QTest::newRow("an empty part") << QStringLiteral("10..0.5") << false;
}

void OutputFormsTest::tellsIpv4Addresses()
{
    QFETCH(QString, text);
    QFETCH(bool, ipv4);
    QCOMPARE(isIpv4Address(text), ipv4);
}

void OutputFormsTest::artNetFormChecksAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("problem");

    // An empty field has its own message asking for an address; the rows below quote the rejected
    // text back to the user.
    QTest::newRow("empty") << QString() << QString() << QStringLiteral("введите адрес узла Art-Net");
    QTest::newRow("half typed") << QStringLiteral("10.0.") << QString()
                                << QStringLiteral("адрес узла должен быть адресом IPv4, например 10.0.0.50, а не "
                                                  "«10.0.»");
    QTest::newRow("a name") << QStringLiteral("node.local") << QString()
                            << QStringLiteral("адрес узла должен быть адресом IPv4, например 10.0.0.50, а не "
                                              "«node.local»");
    // Surrounding spaces, as a pasted address often has, are trimmed and reach neither the setting
    // nor the check.
    QTest::newRow("an address, spaces around") << QStringLiteral(" 10.0.0.50 ") << QStringLiteral("artnet:10.0.0.50")
                                               << QString();
}

void OutputFormsTest::artNetFormChecksAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, setting);
    QFETCH(QString, problem);
    ArtNetForm form({});
    // The spy has to exist before the text is set, or the signal would be missed.
    QSignalSpy changes(&form, &OutputForm::changed);
    child<QLineEdit>(&form, "artNetAddress")->setText(typed);
    // Setting and problem are two sides of one state: in each row exactly one of them is empty.
    QCOMPARE(form.setting(), setting);
    QCOMPARE(form.problem(), problem);
    // Setting empty text on an already empty field changes nothing, so the form stays silent;
    // other text must be announced at least once.
    QCOMPARE(changes.isEmpty(), typed.isEmpty());
    // No interface to broadcast on: that choice is not offered.
    QCOMPARE(child<QRadioButton>(&form, "artNetToNetwork")->isEnabled(), false);
}

void OutputFormsTest::artNetShowsThePortAddressParts()
{
    // A broadcast choice is an ordinary output entry whose setting carries the network's broadcast
    // address. The form takes the address from it, which is why nothing is typed in this test.
    PortOutput broadcast;
    broadcast.setting = QStringLiteral("artnet:192.0.2.255");
    broadcast.driver = QStringLiteral("artnet");
    broadcast.usable = true;
    const QList<PortOutput> broadcasts{broadcast};
    ArtNetForm form(broadcasts);
    child<QRadioButton>(&form, "artNetToNetwork")->setChecked(true);
    // 0x7FFF sets all 15 bits of the Port-Address: 7 bits of net (127), 4 of subnet (15) and 4 of
    // universe (15).
    child<QSpinBox>(&form, "artNetUniverse")->setValue(0x7FFF);
    QCOMPARE(child<QLabel>(&form, "artNetUniverseParts")->text(), QStringLiteral("Сеть 127, подсеть 15, вселенная 15"));
    // 300 is 1 × 256 + 2 × 16 + 12, hence net 1, subnet 2, universe 12. The setting still stores
    // the single number 300.
    child<QSpinBox>(&form, "artNetUniverse")->setValue(300);
    QCOMPARE(child<QLabel>(&form, "artNetUniverseParts")->text(), QStringLiteral("Сеть 1, подсеть 2, вселенная 12"));
    QCOMPARE(form.setting(), QStringLiteral("artnet:192.0.2.255?universe=300"));
    QCOMPARE(child<QSpinBox>(&form, "artNetUniverse")->maximum(), 32767);
}

void OutputFormsTest::artNetFormFindsNodes_data()
{
    QTest::addColumn<bool>("polled");
    QTest::addColumn<QList<ArtNetNode>>("nodes");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("setting");

    // The fields are address, short name, long name and the universes of the node's outputs. The
    // second node has none, which the list must say and the selection must cope with.
    const QList<ArtNetNode> two{{"10.0.0.5", "Dimmer", "Stage left dimmers", {3, 4}},
                                {"10.0.0.9", "Spare", "Spare node", {}}};
    QTest::newRow("two nodes") << true << two << QStringLiteral("ответило узлов: 2")
                               << QStringList{QStringLiteral("Dimmer — Stage left dimmers (10.0.0.5), вселенные 3, 4"),
                                              QStringLiteral("Spare — Spare node (10.0.0.9), выходов нет")}
                               << QStringLiteral("artnet:10.0.0.5?universe=3");
    // An empty answer is not an error. The typed address stays in force, so a failed search costs
    // the user nothing.
    QTest::newRow("nobody answers") << true << QList<ArtNetNode>() << QStringLiteral("ни один узел не ответил")
                                    << QStringList() << QStringLiteral("artnet:10.0.0.50");
    // With polled false the search function reports a problem. The form words it from the
    // problem's identifier; the English "none up" does not appear.
    QTest::newRow("no network") << false << QList<ArtNetNode>()
                                << QStringLiteral("поиск не удался: не включён ни один сетевой интерфейс")
                                << QStringList() << QStringLiteral("artnet:10.0.0.50");
}

// A search runs off the GUI thread; the nodes that answered can be picked,
// and a node's own universe is taken.
void OutputFormsTest::artNetFormFindsNodes()
{
    QFETCH(bool, polled);
    QFETCH(QList<ArtNetNode>, nodes);
    QFETCH(QString, state);
    QFETCH(QStringList, shown);
    QFETCH(QString, setting);
    const Qt::HANDLE guiThread = QThread::currentThreadId();
    Qt::HANDLE pollThread = nullptr;
    int listened = 0;
    // This stands in for the real poll and returns at once. It captures the locals by reference
    // from another thread, so they are declared before the form and outlive it.
    ArtNetForm form({}, [&](int milliseconds) {
        pollThread = QThread::currentThreadId();
        listened = milliseconds;
        ArtNetNodes found;
        found.nodes = nodes;
        if (!polled)
            found.problem = PortProblem{QStringLiteral("no-network-interface"), QStringLiteral("none up"), {}};
        return std::optional<ArtNetNodes>(found);
    });
    // Typed before the search so that the rows without nodes can show it is left alone.
    child<QLineEdit>(&form, "artNetAddress")->setText(QStringLiteral("10.0.0.50"));
    auto *search = child<QPushButton>(&form, "artNetSearch");
    // With no nodes found yet there is nothing to pick, so this choice stays closed until a search
    // brings some.
    QCOMPARE(child<QRadioButton>(&form, "artNetToFound")->isEnabled(), false);
    QTest::mouseClick(search, Qt::LeftButton);
    // The button is disabled within the click itself, before the event loop runs again, so a
    // second search cannot be started during the first.
    QCOMPARE(search->isEnabled(), false);
    // The button coming back marks the end of the search. QTRY keeps the event loop running
    // meanwhile, which a result from another thread needs to reach the form. The thread and time
    // recorded by the search function are read only after this.
    QTRY_COMPARE_WITH_TIMEOUT(search->isEnabled(), true, 10000);
    QVERIFY(pollThread != nullptr && pollThread != guiThread);
    // The form asks for three seconds of listening; the test does not wait that long because the
    // function ignores the time.
    QCOMPARE(listened, 3000);
    QCOMPARE(child<QLabel>(&form, "artNetSearchState")->text(), state);
    auto *found = child<QComboBox>(&form, "artNetNodes");
    QStringList items;
    for (int i = 0; i < found->count(); ++i)
        items << found->itemText(i);
    QCOMPARE(items, shown);
    QCOMPARE(form.setting(), setting);
    if (!nodes.isEmpty()) {
        // The second node has no outputs: the universe set stays.
        found->setCurrentIndex(1);
        QCOMPARE(form.setting(), QStringLiteral("artnet:10.0.0.9?universe=3"));
    }
}

// With the indicator lines on, the twelve channels must fit in 512: a first
// channel that no longer fits moves down, and the range says so.
void OutputFormsTest::indicatorsLeaveRoomInTheUniverse()
{
    ArtNetForm form({});
    child<QLineEdit>(&form, "artNetAddress")->setText(QStringLiteral("10.0.0.5"));
    auto *channel = child<QSpinBox>(&form, "artNetChannel");
    // Eight lamps need eight channels: 512 - 8 + 1 = 505.
    QCOMPARE(channel->maximum(), 505);
    channel->setValue(505);
    QCOMPARE(child<QLabel>(&form, "artNetChannels")->text(), QStringLiteral("лампы на каналах 505–512"));
    child<QCheckBox>(&form, "artNetIndicators")->setChecked(true);
    // Four more channels for the indicators lower the limit to 512 - 12 + 1 = 501. The value
    // follows because it was 505, and the label then counts 501–508 for lamps and 509–512 for
    // indicators.
    QCOMPARE(channel->maximum(), 501);
    QCOMPARE(channel->value(), 501);
    QCOMPARE(child<QLabel>(&form, "artNetChannels")->text(),
             QStringLiteral("лампы на каналах 501–508, индикаторы на 509–512"));
    QCOMPARE(form.setting(), QStringLiteral("artnet:10.0.0.5?channel=501&indicators=1"));
    QCOMPARE(child<QSpinBox>(&form, "artNetLevel")->minimum(), 1);
    QCOMPARE(child<QSpinBox>(&form, "artNetLevel")->maximum(), 255);
}

void OutputFormsTest::sacnFormMakesItsSetting()
{
    SacnForm form(QStringLiteral("lumora on stage-pc"));
    // A fresh form is usable at once: multicast needs no address, and values at their defaults are
    // left out.
    QCOMPARE(form.setting(), QStringLiteral("sacn:multicast"));
    QCOMPARE(child<QLabel>(&form, "sacnSourceName")->text(), QStringLiteral("lumora on stage-pc"));
    // The multicast group holds the universe in its last two bytes: 258 is 1 × 256 + 2, giving
    // 239.255.1.2.
    child<QSpinBox>(&form, "sacnUniverse")->setValue(258);
    QCOMPARE(child<QLabel>(&form, "sacnGroup")->text(), QStringLiteral("группа 239.255.1.2"));
    child<QSpinBox>(&form, "sacnPriority")->setValue(200);
    child<QRadioButton>(&form, "sacnToReceiver")->setChecked(true);
    // A receiver without an address makes no setting at all. Universe and priority are kept in
    // their fields and reappear as soon as an address is typed.
    QCOMPARE(form.setting(), QString());
    QCOMPARE(form.problem(), QStringLiteral("введите адрес приёмника sACN"));
    child<QLineEdit>(&form, "sacnAddress")->setText(QStringLiteral("192.168.1.20"));
    QCOMPARE(form.setting(), QStringLiteral("sacn:192.168.1.20?universe=258&priority=200"));
    QCOMPARE(child<QSpinBox>(&form, "sacnUniverse")->maximum(), 63999);
    QCOMPARE(child<QSpinBox>(&form, "sacnUniverse")->minimum(), 1);

    // Read back, it shows the same.
    SacnForm again{QString()};
    QVERIFY(again.load(form.setting()));
    QCOMPARE(again.setting(), form.setting());
    // A setting of another driver is refused with false, which lets a caller offer a stored
    // setting to several forms in turn.
    QCOMPARE(again.load(QStringLiteral("artnet:10.0.0.5")), false);
}

void OutputFormsTest::usbDmxFormShowsTheGroupFix()
{
    // The group name travels as a parameter of the problem, and both the command and the
    // explanation below are built from it.
    const PortOutput locked = usbDmxInterface(
        QStringLiteral("/dev/ttyUSB1"), false, QStringLiteral("FTDI FT232R, serial A1B2"),
        PortProblem{QStringLiteral("no-permission"), QStringLiteral("cannot be opened"),
                    {{QStringLiteral("group"), QStringLiteral("dialout")}}});
    const PortOutput open = usbDmxInterface(QStringLiteral("/dev/ttyUSB0"), true);
    UsbDmxForm form({open, locked});
    // A widget inside a window that was never shown reports isVisible() as false, so without this
    // the check that the command appears could not pass.
    form.show();
    auto *interfaces = child<QComboBox>(&form, "usbDmxInterfaces");
    QCOMPARE(interfaces->count(), 2);
    QCOMPARE(form.setting(), QStringLiteral("dmxusb:/dev/ttyUSB0"));
    QCOMPARE(child<QLineEdit>(&form, "usbDmxFixCommand")->isVisible(), false);
    interfaces->setCurrentIndex(1);
    // No vendor, product or serial is set on this entry, so the library's detail line is shown in
    // the brackets.
    QCOMPARE(interfaces->currentText(), QStringLiteral("/dev/ttyUSB1 (FTDI FT232R, serial A1B2)"));
    QCOMPARE(child<QLineEdit>(&form, "usbDmxFixCommand")->isVisible(), true);
    QCOMPARE(child<QLineEdit>(&form, "usbDmxFixCommand")->text(), QStringLiteral("sudo adduser $USER dialout"));
    QCOMPARE(child<QLabel>(&form, "usbDmxAccess")->text(),
             QStringLiteral("нельзя использовать: нет прав на устройство: добавьте пользователя в группу dialout и "
                            "войдите в систему снова"));

    // Nothing plugged in: the library's stand-in entry is no interface to pick.
    UsbDmxForm none({usbDmxInterface(QStringLiteral("/dev/ttyUSBn"), false, QString(),
                                     PortProblem{QStringLiteral("no-ftdi-interface"), QString(), {}})});
    QCOMPARE(child<QComboBox>(&none, "usbDmxInterfaces")->count(), 0);
    QCOMPARE(none.setting(), QString());
    QCOMPARE(none.problem(), QStringLiteral("не подключён ни один интерфейс USB-DMX на микросхеме FTDI"));
}

void OutputFormsTest::usbDmxFormNamesEachInterface_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("described");  // vendor, product, serial as the library lists them
    QTest::addColumn<QString>("detail");         // the library's English line
    QTest::addColumn<QString>("shown");

    const QString stable = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KXYZ-if00-port0");
    const QStringList all{QStringLiteral("FTDI"), QStringLiteral("FT232R USB UART"), QStringLiteral("A10KXYZ")};
    const QString detail = QStringLiteral("FTDI USB serial interface \"FT232R USB UART\" by FTDI, serial A10KXYZ");
    // The folder /dev/serial/by-id/ is left out of the shown name because it would fill the box; a
    // plain tty keeps its full path, as the next row shows.
    QTest::newRow("by its stable name") << stable << all << detail
                                        << QStringLiteral("usb-FTDI_FT232R_USB_UART_A10KXYZ-if00-port0 (FTDI, "
                                                          "FT232R USB UART, серийный номер A10KXYZ)");
    QTest::newRow("by its tty") << QStringLiteral("/dev/ttyUSB0") << all << detail
                                << QStringLiteral("/dev/ttyUSB0 (FTDI, FT232R USB UART, серийный номер A10KXYZ)");
    // A missing serial number takes its Russian caption and the comma before it away as well.
    QTest::newRow("no serial number") << stable << QStringList{all[0], all[1], QString()} << detail
                                      << QStringLiteral("usb-FTDI_FT232R_USB_UART_A10KXYZ-if00-port0 (FTDI, "
                                                        "FT232R USB UART)");
    // With all three parts empty the form falls back to the library's own line. The plus signs
    // bind tighter than the stream operator, so the joined text fills a single column.
    QTest::newRow("a library that does not describe it")
        << QStringLiteral("/dev/ttyUSB0") << QStringList{QString(), QString(), QString()} << detail
        << QStringLiteral("/dev/ttyUSB0 (") + detail + QLatin1Char(')');
}

// Each interface by the name that is stored, with what the device says of itself.
void OutputFormsTest::usbDmxFormNamesEachInterface()
{
    QFETCH(QString, device);
    QFETCH(QStringList, described);
    QFETCH(QString, detail);
    QFETCH(QString, shown);

    PortOutput output = usbDmxInterface(device, true, detail);
    // The parts are taken by position, so each data row has to give three entries, with an empty
    // string for a missing one.
    output.vendor = described[0];
    output.product = described[1];
    output.serial = described[2];
    UsbDmxForm form({output});
    QCOMPARE(child<QComboBox>(&form, "usbDmxInterfaces")->currentText(), shown);
    // Shortening affects the shown name alone; the setting carries the full device path.
    QCOMPARE(form.setting(), QStringLiteral("dmxusb:") + device);
}

// A choice stored as /dev/ttyUSB0 before the library named interfaces by
// their stable names is the listed interface, not one that is unplugged.
void OutputFormsTest::usbDmxFormFindsAStoredInterfaceUnderItsOtherName()
{
    // This folder plays the part of /dev: two plain files stand for the ttys, and a link under
    // serial/by-id for the stable name.
    QTemporaryDir dev;
    QVERIFY(dev.isValid());
    QFile tty(dev.filePath(QStringLiteral("ttyUSB0")));
    QVERIFY(tty.open(QIODevice::WriteOnly));
    tty.close();
    QVERIFY(QDir(dev.path()).mkpath(QStringLiteral("serial/by-id")));
    const QString stable = dev.filePath(QStringLiteral("serial/by-id/usb-FTDI_FT232R_USB_UART_A10KXYZ-if00-port0"));
    // A relative link target counts from the folder of the link, so two steps up from serial/by-id
    // lead to the ttyUSB0 made above. The folder must exist before the link can be created.
    QVERIFY(QFile::link(QStringLiteral("../../ttyUSB0"), stable));
    const QString other = dev.filePath(QStringLiteral("ttyUSB1"));
    QFile otherTty(other);
    QVERIFY(otherTty.open(QIODevice::WriteOnly));
    otherTty.close();

    // The wanted interface is listed second on purpose. Were it first, index 1 below could not
    // tell a real match from a form that simply stays on its first entry.
    UsbDmxForm form({usbDmxInterface(other, true), usbDmxInterface(stable, true)});
    QVERIFY(form.load(QStringLiteral("dmxusb:") + tty.fileName() + QStringLiteral("?channel=9")));
    auto *interfaces = child<QComboBox>(&form, "usbDmxInterfaces");
    // Still two entries: the stored name was resolved to a listed interface and not added as a
    // third.
    QCOMPARE(interfaces->count(), 2);
    QCOMPARE(interfaces->currentIndex(), 1);
    // The setting now carries the stable name, so saving the choice again replaces the old tty
    // name, while the channel option is kept.
    QCOMPARE(form.setting(), QStringLiteral("dmxusb:") + stable + QStringLiteral("?channel=9"));
}

// The button starts lumora-panel from the tools folder on the form's file;
// here a stand-in that writes down its arguments.
void OutputFormsTest::simulatedPortFormOpensThePanel()
{
    QTemporaryDir tools;
    QVERIFY(tools.isValid());
    const QString written = tools.filePath(QStringLiteral("arguments"));
    QFile panel(tools.filePath(QStringLiteral("lumora-panel")));
    QVERIFY(panel.open(QIODevice::WriteOnly));
    // The script writes under a temporary name and then renames the file. The test waits for the
    // final name to exist, so it cannot read a half-written file.
    panel.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1.part' && mv '%1.part' '%1'\n").arg(written).toUtf8());
    // Closing flushes the script to disk, and Linux refuses to execute a file that is still open
    // for writing.
    panel.close();
    QVERIFY(panel.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    SimulatedPortForm form(QStringLiteral("/run/user/1000/DLPortIO.sim"), tools.path());
    QCOMPARE(form.setting(), QStringLiteral("sim:/run/user/1000/DLPortIO.sim"));
    auto *file = child<QLineEdit>(&form, "simulatedFile");
    auto *open = child<QPushButton>(&form, "openPanelButton");
    file->setText(QStringLiteral("relative.sim"));
    // A relative path would depend on the folder a program was started in, so it yields no setting
    // and the panel cannot be opened on it.
    QCOMPARE(form.setting(), QString());
    QCOMPARE(form.problem(), QStringLiteral("путь к файлу должен быть полным, от корня: relative.sim"));
    QCOMPARE(open->isEnabled(), false);

    file->setText(QStringLiteral("/tmp/show.sim"));
    QCOMPARE(open->isEnabled(), true);
    QTest::mouseClick(open, Qt::LeftButton);
    // The panel is a separate process, so the click returns before its work is done; the wait ends
    // once the renamed file appears.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(written), 10000);
    QFile arguments(written);
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    // The panel receives the same setting text that the form would store. The trimming removes the
    // newline that echo adds.
    QCOMPARE(arguments.readAll().trimmed(), QByteArray("--port sim:/tmp/show.sim"));

    // No panel in the tools folder: no button to press.
    SimulatedPortForm without(QStringLiteral("/tmp/show.sim"), tools.filePath(QStringLiteral("nowhere")));
    QCOMPARE(child<QPushButton>(&without, "openPanelButton")->isEnabled(), false);
}

// This supplies main() with the application object that widgets need. The class with Q_OBJECT is
// defined in this source file, so the moc output is included after it.
QTEST_MAIN(OutputFormsTest)
#include "tst_outputforms.moc"
