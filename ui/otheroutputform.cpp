#include "ui/otheroutputform.h"

#include <QComboBox>
#include <QFormLayout>

OtherOutputForm::OtherOutputForm(const QList<PortOutput> &outputs, QWidget *parent)
    : OutputForm(parent), settings(new QComboBox(this))
{
    settings->setObjectName(QStringLiteral("otherOutputSettings"));
    for (const PortOutput &output : outputs)
        settings->addItem(output.setting, output.setting);
    auto *layout = new QFormLayout(this);
    layout->addRow(tr("Выход:"), settings);
    connect(settings, &QComboBox::currentIndexChanged, this, &OtherOutputForm::changed);
}

QString OtherOutputForm::setting() const
{
    return settings->currentData().toString();
}

QString OtherOutputForm::problem() const
{
    return {};
}

bool OtherOutputForm::load(const QString &setting)
{
    const int index = settings->findData(setting);
    if (index < 0)
        return false;
    settings->setCurrentIndex(index);
    return true;
}

bool OtherOutputForm::takes(const QString &setting) const
{
    return settings->findData(setting) >= 0;
}
