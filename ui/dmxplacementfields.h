#pragma once

#include "ui/outputsettings.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QSpinBox;

// Where the lamps go in a DMX universe: the first channel, the level of a lit
// lamp, and the indicator lines on the channels after the lamps. The first
// channel's range leaves room for every channel used.
class DmxPlacementFields : public QWidget
{
    Q_OBJECT

public:
    // namePrefix names the fields for tests and screen readers ("artNet": artNetChannel...).
    DmxPlacementFields(const QString &namePrefix, QWidget *parent = nullptr);

    DmxPlacement placement() const;
    void setPlacement(const DmxPlacement &placement);

signals:
    void changed();

private:
    void showChannels();

    QSpinBox *channel;
    QSpinBox *level;
    QCheckBox *indicators;
    QLabel *channels;
};
