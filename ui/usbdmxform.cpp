#include "ui/usbdmxform.h"

#include "port/dlportioinfo.h"
#include "ui/dmxplacementfields.h"
#include "ui/outputsettings.h"
#include "ui/portproblemtext.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// The library lists a stand-in entry when no interface is plugged in.
bool isInterface(const PortOutput &output)
{
    return !(output.problem && output.problem->reason == QLatin1String(DLPORTIO_REASON_NO_FTDI_INTERFACE));
}

QString deviceOf(const PortOutput &output)
{
    const std::optional<UsbDmxOutput> read = readUsbDmxSetting(output.setting);
    return read ? read->device : output.setting;
}

const QString stableNames = QStringLiteral("/dev/serial/by-id/");

// A stable name is long but says which interface it is on its own; its
// folder says nothing. A tty keeps its whole path.
QString shownName(const QString &device)
{
    return device.contains(stableNames) ? device.section(QLatin1Char('/'), -1) : device;
}

// "FTDI, FT232R USB UART, serial A10KXYZ" from what the device says of
// itself; the library's English line from a library that does not say it.
QString descriptionOf(const PortOutput &output)
{
    QStringList parts;
    for (const QString &part : {output.vendor, output.product}) {
        if (!part.isEmpty())
            parts << part;
    }
    if (!output.serial.isEmpty())
        parts << UsbDmxForm::tr("серийный номер %1").arg(output.serial);
    return parts.isEmpty() ? output.detail : parts.join(QStringLiteral(", "));
}

// The same device under another name (a stored /dev/ttyUSB0 that is now
// listed by its stable name, or the other way round).
bool isSameDevice(const QString &one, const QString &other)
{
    const QString canonical = QFileInfo(one).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(other).canonicalFilePath();
}

} // namespace

UsbDmxForm::UsbDmxForm(const QList<PortOutput> &interfaces, QWidget *parent)
    : OutputForm(parent), interfaces(new QComboBox(this)), access(new QLabel(this)), fixCommand(new QLineEdit(this)),
      placement(nullptr)
{
    for (const PortOutput &output : interfaces) {
        if (!isInterface(output))
            continue;
        found << output;
        const QString device = deviceOf(output);
        const QString description = descriptionOf(output);
        const QString name = shownName(device);
        this->interfaces->addItem(description.isEmpty() ? name : name + QStringLiteral(" (") + description
                                                                     + QLatin1Char(')'),
                                  device);
    }
    this->interfaces->setObjectName(QStringLiteral("usbDmxInterfaces"));
    access->setObjectName(QStringLiteral("usbDmxAccess"));
    access->setWordWrap(true);
    fixCommand->setObjectName(QStringLiteral("usbDmxFixCommand"));
    fixCommand->setReadOnly(true);
    // The group is given once by an administrator; it counts from the next login.
    fixCommand->setText(QStringLiteral("sudo adduser $USER dialout"));

    auto *layout = new QFormLayout(this);
    layout->addRow(tr("Интерфейс:"), this->interfaces);
    layout->addRow(QString(), access);
    layout->addRow(QString(), fixCommand);
    placement = new DmxPlacementFields(QStringLiteral("usbDmx"), layout, this);

    connect(this->interfaces, &QComboBox::currentIndexChanged, this, [this] {
        showAccess();
        emit changed();
    });
    connect(placement, &DmxPlacementFields::changed, this, &UsbDmxForm::changed);
    showAccess();
}

QString UsbDmxForm::setting() const
{
    if (!problem().isEmpty())
        return {};
    UsbDmxOutput output;
    output.device = interfaces->currentData().toString();
    output.dmx = placement->placement();
    return settingText(output);
}

QString UsbDmxForm::problem() const
{
    return interfaces->count() == 0 ? tr("не подключён ни один интерфейс USB-DMX на микросхеме FTDI") : QString();
}

bool UsbDmxForm::load(const QString &setting)
{
    const std::optional<UsbDmxOutput> stored = readUsbDmxSetting(setting);
    if (!stored)
        return false;
    int index = interfaces->findData(stored->device);
    for (int i = 0; index < 0 && i < found.size(); ++i) {
        if (isSameDevice(stored->device, interfaces->itemData(i).toString()))
            index = i;
    }
    if (index < 0) {
        interfaces->addItem(stored->device, stored->device);  // stored, but not plugged in now
        index = interfaces->count() - 1;
    }
    interfaces->setCurrentIndex(index);
    placement->setPlacement(stored->dmx);
    return true;
}

void UsbDmxForm::showAccess()
{
    const int index = interfaces->currentIndex();
    const bool known = index >= 0 && index < found.size();
    access->setText(known ? outputAvailability(found.at(index))
                          : index >= 0 ? tr("этот интерфейс сейчас не подключён") : problem());
    const bool needsGroup = known && found.at(index).problem
        && found.at(index).problem->reason == QLatin1String(DLPORTIO_REASON_NO_PERMISSION);
    fixCommand->setVisible(needsGroup);
}

bool UsbDmxForm::takes(const QString &setting) const
{
    return readUsbDmxSetting(setting).has_value();
}
