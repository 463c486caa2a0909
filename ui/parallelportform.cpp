#include "ui/parallelportform.h"

#include "ui/portproblemtext.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

ParallelPortForm::ParallelPortForm(const QList<PortOutput> &ports, QWidget *parent)
    : OutputForm(parent), found(ports), ports(new QComboBox(this)), access(new QLabel(this)),
      installButton(new QPushButton(tr("Установить драйвер…"), this))
{
    this->ports->setObjectName(QStringLiteral("parallelPorts"));
    access->setObjectName(QStringLiteral("parallelPortAccess"));
    access->setWordWrap(true);
    installButton->setObjectName(QStringLiteral("installDriverButton"));
    for (const PortOutput &port : found)
        this->ports->addItem(port.setting, port.setting);

    auto *layout = new QFormLayout(this);
    layout->addRow(tr("Порт:"), this->ports);
    layout->addRow(QString(), access);
    layout->addRow(QString(), installButton);

    connect(this->ports, &QComboBox::currentIndexChanged, this, [this] {
        showAccess();
        emit changed();
    });
    connect(installButton, &QPushButton::clicked, this, &ParallelPortForm::installDriverChosen);
    showAccess();
}

QString ParallelPortForm::setting() const
{
    return ports->currentData().toString();
}

QString ParallelPortForm::problem() const
{
    return ports->count() == 0 ? tr("драйвер порта не нашёл ни одного параллельного порта") : QString();
}

bool ParallelPortForm::load(const QString &setting)
{
    // Any absolute path is a device, as the library takes it.
    if (!setting.startsWith(QLatin1Char('/')))
        return false;
    int index = ports->findData(setting);
    if (index < 0) {
        ports->addItem(setting, setting);  // stored, but not found now
        index = ports->count() - 1;
    }
    ports->setCurrentIndex(index);
    return true;
}

void ParallelPortForm::showAccess()
{
    const int index = ports->currentIndex();
    const bool known = index >= 0 && index < found.size();
    access->setText(known ? outputAvailability(found.at(index))
                          : index >= 0 ? tr("драйвер порта не нашёл этот порт") : problem());
    installButton->setVisible(known && found.at(index).problem && installerFixes(*found.at(index).problem));
}

bool ParallelPortForm::takes(const QString &setting) const
{
    return setting.startsWith(QLatin1Char('/'));
}
