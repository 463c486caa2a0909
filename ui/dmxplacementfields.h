#pragma once

#include "ui/outputsettings.h"

#include <QObject>

class QCheckBox;
class QFormLayout;
class QLabel;
class QSpinBox;

// Where the lamps go in a DMX universe: the first channel, the level of a lit
// lamp, and the indicator lines on the channels after the lamps. The first
// channel's range leaves room for every channel used. Its fields are rows of
// the form that holds them, so that they line up with the form's own.
class DmxPlacementFields : public QObject
{
    Q_OBJECT

public:
    // namePrefix names the fields for tests and screen readers ("artNet": artNetChannel...).
    DmxPlacementFields(const QString &namePrefix, QFormLayout *form, QWidget *parent);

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
