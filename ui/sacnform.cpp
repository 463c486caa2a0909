/*
 * Edits one sACN output and turns it to and from setting text. load() parses a stored text into
 * the fields; setting() builds the text back from them, and gives an empty one while problem() has
 * something to say. Edits of the form's own fields end in changed(), so a listener can read both
 * again. The UDP port has no field: it is only carried from load() to setting().
 */
#include "ui/sacnform.h"

#include "ui/dmxplacementfields.h"
#include "ui/outputsettings.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QSysInfo>

SacnForm::SacnForm(const QString &sourceName, QWidget *parent)
    : OutputForm(parent), multicast(new QRadioButton(tr("Групповая рассылка (multicast) вселенной"), this)),
      group(new QLabel(this)), toReceiver(new QRadioButton(tr("Одному приёмнику, по адресу:"), this)),
      address(new QLineEdit(this)), universe(new QSpinBox(this)), priority(new QSpinBox(this)),
      placement(nullptr)
{
    multicast->setObjectName(QStringLiteral("sacnMulticast"));
    group->setObjectName(QStringLiteral("sacnGroup"));
    toReceiver->setObjectName(QStringLiteral("sacnToReceiver"));
    address->setObjectName(QStringLiteral("sacnAddress"));
    address->setPlaceholderText(tr("например, 192.168.1.20"));
    universe->setObjectName(QStringLiteral("sacnUniverse"));
    universe->setRange(SacnOutput::lowestUniverse, SacnOutput::highestUniverse);
    priority->setObjectName(QStringLiteral("sacnPriority"));
    priority->setRange(0, SacnOutput::highestPriority);
    priority->setValue(SacnOutput::defaultPriority);
    auto *name = new QLabel(sourceName, this);
    name->setObjectName(QStringLiteral("sacnSourceName"));
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *choices = new QButtonGroup(this);
    choices->addButton(multicast);
    choices->addButton(toReceiver);
    multicast->setChecked(true);

    auto *layout = new QFormLayout(this);
    layout->addRow(multicast);
    layout->addRow(QString(), group);
    layout->addRow(toReceiver, address);
    layout->addRow(tr("Вселенная:"), universe);
    layout->addRow(tr("Приоритет:"), priority);
    // Made here and not in the initialiser list because it needs the layout, which exists only
    // now.
    placement = new DmxPlacementFields(QStringLiteral("sacn"), layout, this);
    layout->addRow(tr("Имя источника:"), name);

    // The two buttons exclude each other, so watching one catches a switch either way; watching
    // both would emit changed() twice.
    connect(multicast, &QRadioButton::toggled, this, &SacnForm::fieldsChanged);
    connect(address, &QLineEdit::textChanged, this, &SacnForm::fieldsChanged);
    connect(universe, &QSpinBox::valueChanged, this, [this] {
        showGroup();
        emit changed();
    });
    connect(priority, &QSpinBox::valueChanged, this, &SacnForm::changed);
    connect(placement, &DmxPlacementFields::changed, this, &SacnForm::changed);
    // Sets the address field's first enabled state; showGroup() then fills the label, which no
    // signal has done yet.
    fieldsChanged();
    showGroup();
}

QString SacnForm::setting() const
{
    if (!problem().isEmpty())
        return {};
    SacnOutput output;
    output.multicast = multicast->isChecked();
    output.host = address->text().trimmed();
    output.port = port;
    output.universe = universe->value();
    output.priority = priority->value();
    output.dmx = placement->placement();
    return settingText(output);
}

QString SacnForm::problem() const
{
    // The address is not checked here, so an empty or half-typed one does not hold up multicast.
    if (multicast->isChecked())
        return {};
    const QString typed = address->text().trimmed();
    if (typed.isEmpty())
        return tr("введите адрес приёмника sACN");
    if (!isIpv4Address(typed))
        return tr("адрес приёмника должен быть адресом IPv4, например 192.168.1.20, а не «%1»").arg(typed);
    return {};
}

bool SacnForm::load(const QString &setting)
{
    const std::optional<SacnOutput> stored = readSacnSetting(setting);
    // A text that does not parse leaves the fields as they were.
    if (!stored)
        return false;
    (stored->multicast ? multicast : toReceiver)->setChecked(true);
    // The setters signal as they go, so changed() can fire several times before the last field is
    // in.
    address->setText(stored->host);
    port = stored->port;
    universe->setValue(stored->universe);
    priority->setValue(stored->priority);
    placement->setPlacement(stored->dmx);
    return true;
}

void SacnForm::showGroup()
{
    const int number = universe->value();
    // The universe's high and low bytes end the group address: universe 300 gives 300 >> 8 = 1 and
    // 300 & 255 = 44, so 239.255.1.44.
    group->setText(tr("группа %1").arg(QStringLiteral("239.255.%1.%2").arg(number >> 8).arg(number & 255)));
}

void SacnForm::fieldsChanged()
{
    address->setEnabled(toReceiver->isChecked());
    emit changed();
}

// The library's rule: the program's name, " on ", and the host's name.
QString sacnSourceName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(" on ")
        + QSysInfo::machineHostName();
}

bool SacnForm::takes(const QString &setting) const
{
    // Parses and drops the result, so asking does not touch the fields.
    return readSacnSetting(setting).has_value();
}
