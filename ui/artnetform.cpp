#include "ui/artnetform.h"

#include "ui/dmxplacementfields.h"
#include "ui/offthread.h"
#include "ui/outputsettings.h"
#include "ui/portproblemtext.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QSpinBox>


namespace {

// How long a search listens: Art-Net nodes answer a poll within 3 s.
constexpr int searchMilliseconds = 3000;

QString universeList(const QList<int> &universes)
{
    QStringList numbers;
    for (int universe : universes)
        numbers << QString::number(universe);
    return numbers.join(QStringLiteral(", "));
}

} // namespace

ArtNetForm::ArtNetForm(const QList<PortOutput> &broadcasts, Discovery discover, QWidget *parent)
    : OutputForm(parent), discover(std::move(discover)), toFound(new QRadioButton(tr("Найденному узлу:"), this)),
      found(new QComboBox(this)), searchButton(new QPushButton(tr("Искать узлы"), this)), searchState(new QLabel(this)),
      toNode(new QRadioButton(tr("Одному узлу, по адресу:"), this)), address(new QLineEdit(this)),
      toNetwork(new QRadioButton(tr("Всем узлам сети:"), this)), networks(new QComboBox(this)),
      universe(new QSpinBox(this)), universeParts(new QLabel(this)),
      placement(nullptr)
{
    toFound->setObjectName(QStringLiteral("artNetToFound"));
    found->setObjectName(QStringLiteral("artNetNodes"));
    searchButton->setObjectName(QStringLiteral("artNetSearch"));
    searchState->setObjectName(QStringLiteral("artNetSearchState"));
    searchState->setWordWrap(true);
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
    group->addButton(toFound);
    group->addButton(toNode);
    group->addButton(toNetwork);
    toNode->setChecked(true);
    toNetwork->setEnabled(networks->count() > 0);

    toFound->setEnabled(false);  // until a search finds a node
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(searchButton);
    searchRow->addWidget(searchState, 1);
    auto *layout = new QFormLayout(this);
    if (this->discover) {
        layout->addRow(toFound, found);
        layout->addRow(QString(), searchRow);
    } else {
        toFound->hide();
        found->hide();
        searchButton->hide();
        searchState->hide();
    }
    layout->addRow(toNode, address);
    layout->addRow(toNetwork, networks);
    layout->addRow(tr("Вселенная:"), universe);
    layout->addRow(QString(), universeParts);
    placement = new DmxPlacementFields(QStringLiteral("artNet"), layout, this);

    connect(toNode, &QRadioButton::toggled, this, &ArtNetForm::fieldsChanged);
    connect(toFound, &QRadioButton::toggled, this, &ArtNetForm::fieldsChanged);
    connect(found, &QComboBox::currentIndexChanged, this, &ArtNetForm::nodePicked);
    connect(searchButton, &QPushButton::clicked, this, &ArtNetForm::search);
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
    output.host = toNode->isChecked() ? address->text().trimmed()
                  : toFound->isChecked() ? found->currentData().toString()
                                         : networks->currentData().toString();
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
    } else if (toFound->isChecked()) {
        if (found->currentIndex() < 0)
            return tr("найдите узел Art-Net в сети или введите его адрес");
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
    universeParts->setText(tr("Сеть %1, подсеть %2, вселенная %3")
                               .arg(ArtNetOutput::net(portAddress))
                               .arg(ArtNetOutput::subNet(portAddress))
                               .arg(ArtNetOutput::universeInSubNet(portAddress)));
}

void ArtNetForm::search()
{
    searchButton->setEnabled(false);
    searchState->setText(tr("ищу узлы Art-Net…"));
    // The poll blocks for seconds.
    runOffThread(
        this, [discover = discover] { return discover(searchMilliseconds); },
        [this](const std::optional<ArtNetNodes> &found) { showNodes(found); });
}

void ArtNetForm::showNodes(const std::optional<ArtNetNodes> &answer)
{
    searchButton->setEnabled(true);
    nodes = answer ? answer->nodes : QList<ArtNetNode>();
    {
        const QSignalBlocker quiet(found);
        found->clear();
        for (const ArtNetNode &node : nodes) {
            QString universes = tr("выходов нет");
            if (node.moreUniverses > 0)
                universes = tr("вселенные %1 и ещё %2").arg(universeList(node.universes)).arg(node.moreUniverses);
            else if (!node.universes.isEmpty())
                universes = tr("вселенные %1").arg(universeList(node.universes));
            found->addItem(tr("%1 — %2 (%3), %4").arg(node.shortName, node.longName, node.address, universes),
                           node.address);
        }
    }
    if (!answer)
        searchState->setText(tr("драйвер порта не умеет искать узлы"));
    else if (answer->problem)
        searchState->setText(tr("поиск не удался: %1").arg(portProblemFix(*answer->problem)));
    else if (answer->cut && answer->moreNodes > 0)
        searchState->setText(tr("ответило узлов: %1; список обрезан, ещё не меньше %2 узлов в него не вошли")
                                 .arg(nodes.size())
                                 .arg(answer->moreNodes));
    else if (answer->cut)
        searchState->setText(tr("ответило узлов: %1; список обрезан, ответили и другие узлы").arg(nodes.size()));
    else if (nodes.isEmpty())
        searchState->setText(tr("ни один узел не ответил"));
    else
        searchState->setText(tr("ответило узлов: %1").arg(nodes.size()));
    toFound->setEnabled(!nodes.isEmpty());
    if (!nodes.isEmpty()) {
        toFound->setChecked(true);
        nodePicked();
    }
    fieldsChanged();
}

// A node's first universe, unless the one set is among its own.
void ArtNetForm::nodePicked()
{
    const int index = found->currentIndex();
    if (index < 0 || index >= nodes.size())
        return;
    const QList<int> &universes = nodes.at(index).universes;
    if (!universes.isEmpty() && !universes.contains(universe->value()))
        universe->setValue(universes.first());
    emit changed();
}

void ArtNetForm::fieldsChanged()
{
    found->setEnabled(toFound->isChecked());
    address->setEnabled(toNode->isChecked());
    networks->setEnabled(toNetwork->isChecked());
    emit changed();
}

bool ArtNetForm::takes(const QString &setting) const
{
    return readArtNetSetting(setting).has_value();
}
