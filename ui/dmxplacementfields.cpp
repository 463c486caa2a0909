#include "ui/dmxplacementfields.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

DmxPlacementFields::DmxPlacementFields(const QString &namePrefix, QFormLayout *form, QWidget *parent)
    : QObject(parent), channel(new QSpinBox(parent)), level(new QSpinBox(parent)),
      indicators(new QCheckBox(tr("Индикаторы на четырёх каналах после ламп"), parent)), channels(new QLabel(parent))
{
    channel->setObjectName(namePrefix + QStringLiteral("Channel"));
    level->setObjectName(namePrefix + QStringLiteral("Level"));
    indicators->setObjectName(namePrefix + QStringLiteral("Indicators"));
    channels->setObjectName(namePrefix + QStringLiteral("Channels"));
    channel->setRange(DmxPlacement::firstChannel, DmxPlacement::highestChannel(false));
    level->setRange(DmxPlacement::lowestLevel, DmxPlacement::highestLevel);
    setPlacement(DmxPlacement());

    form->addRow(tr("Первый канал:"), channel);
    form->addRow(QString(), channels);
    form->addRow(tr("Уровень горящей лампы:"), level);
    form->addRow(QString(), indicators);

    connect(channel, &QSpinBox::valueChanged, this, [this] {
        showChannels();
        emit changed();
    });
    connect(level, &QSpinBox::valueChanged, this, &DmxPlacementFields::changed);
    connect(indicators, &QCheckBox::toggled, this, [this](bool on) {
        // A first channel too high for the indicator lines moves down with the range.
        channel->setMaximum(DmxPlacement::highestChannel(on));
        showChannels();
        emit changed();
    });
}

DmxPlacement DmxPlacementFields::placement() const
{
    DmxPlacement placement;
    placement.channel = channel->value();
    placement.level = level->value();
    placement.indicators = indicators->isChecked();
    return placement;
}

void DmxPlacementFields::setPlacement(const DmxPlacement &placement)
{
    indicators->setChecked(placement.indicators);
    channel->setMaximum(DmxPlacement::highestChannel(placement.indicators));
    channel->setValue(placement.channel);
    level->setValue(placement.level);
    showChannels();
}

void DmxPlacementFields::showChannels()
{
    const int first = channel->value();
    const int lampsEnd = first + DmxPlacement::lamps - 1;
    if (indicators->isChecked())
        channels->setText(tr("лампы на каналах %1–%2, индикаторы на %3–%4")
                              .arg(first)
                              .arg(lampsEnd)
                              .arg(lampsEnd + 1)
                              .arg(lampsEnd + DmxPlacement::indicatorLines));
    else
        channels->setText(tr("лампы на каналах %1–%2").arg(first).arg(lampsEnd));
}
