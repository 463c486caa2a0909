#include "ui/artnetform.h"

#include "ui/dmxplacementfields.h"
#include "ui/outputsettings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

ArtNetForm::ArtNetForm(const QList<PortOutput> &broadcasts, QWidget *parent)
    : OutputForm(parent), toNode(new QRadioButton(tr("Одному узлу, по адресу:"), this)), address(new QLineEdit(this)),
      toNetwork(new QRadioButton(tr("Всем узлам сети:"), this)), networks(new QComboBox(this)),
      universe(new QSpinBox(this)), universeParts(new QLabel(this)),
      placement(nullptr)
{
    toNode->setObjectName(QStringLiteral("artNetToNode"));
    address->setObjectName(QStringLiteral("artNetAddress"));
    address->setPlaceholderText(tr("например, 10.0.0.50"));
    toNetwork->setObjectName(QStringLiteral("artNetToNetwork"));
    networks->setObjectName(QStringLiteral("artNetNetworks"));
    universe->setObjectName(QStringLiteral("artNetUniverse"));
    universe->setRange(0, ArtNetOutput::highestUniverse);
    universeParts->setObjectName(QStringLiteral("artNetUniverseParts"));
    for (const PortOutput &output : broadcasts) {
        if (const std::optional<ArtNetOutput> read = readArtNetSetting(output.setting))
            networks->addItem(read->host, read->host);
    }
    auto *group = new QButtonGroup(this);
    group->addButton(toNode);
    group->addButton(toNetwork);
    toNode->setChecked(true);
    toNetwork->setEnabled(networks->count() > 0);

    auto *layout = new QFormLayout(this);
    layout->addRow(toNode, address);
    layout->addRow(toNetwork, networks);
    layout->addRow(tr("Вселенная:"), universe);
    layout->addRow(QString(), universeParts);
    placement = new DmxPlacementFields(QStringLiteral("artNet"), layout, this);

    connect(toNode, &QRadioButton::toggled, this, &ArtNetForm::fieldsChanged);
    connect(address, &QLineEdit::textChanged, this, &ArtNetForm::fieldsChanged);
    connect(networks, &QComboBox::currentIndexChanged, this, &ArtNetForm::fieldsChanged);
    connect(universe, &QSpinBox::valueChanged, this, [this] {
        showUniverseParts();
        emit changed();
    });
    connect(placement, &DmxPlacementFields::changed, this, &ArtNetForm::changed);
    fieldsChanged();
    showUniverseParts();
}

QString ArtNetForm::setting() const
{
    if (!problem().isEmpty())
        return {};
    ArtNetOutput output;
    output.host = toNode->isChecked() ? address->text().trimmed() : networks->currentData().toString();
    output.port = port;
    output.universe = universe->value();
    output.dmx = placement->placement();
    return settingText(output);
}

QString ArtNetForm::problem() const
{
    if (toNode->isChecked()) {
        const QString typed = address->text().trimmed();
        if (typed.isEmpty())
            return tr("введите адрес узла Art-Net");
        if (!isIpv4Address(typed))
            return tr("адрес узла должен быть адресом IPv4, например 10.0.0.50, а не «%1»").arg(typed);
    } else if (networks->currentIndex() < 0) {
        return tr("нет сетевого интерфейса для рассылки всем узлам");
    }
    return {};
}

bool ArtNetForm::load(const QString &setting)
{
    const std::optional<ArtNetOutput> stored = readArtNetSetting(setting);
    if (!stored)
        return false;
    const int network = networks->findData(stored->host);
    if (network >= 0) {
        toNetwork->setChecked(true);
        networks->setCurrentIndex(network);
    } else {
        toNode->setChecked(true);
        address->setText(stored->host);
    }
    port = stored->port;
    universe->setValue(stored->universe);
    placement->setPlacement(stored->dmx);
    return true;
}

void ArtNetForm::showUniverseParts()
{
    const int portAddress = universe->value();
    universeParts->setText(tr("Net %1, Sub-Net %2, Universe %3")
                               .arg(ArtNetOutput::net(portAddress))
                               .arg(ArtNetOutput::subNet(portAddress))
                               .arg(ArtNetOutput::universeInSubNet(portAddress)));
}

void ArtNetForm::fieldsChanged()
{
    address->setEnabled(toNode->isChecked());
    networks->setEnabled(toNetwork->isChecked());
    emit changed();
}
