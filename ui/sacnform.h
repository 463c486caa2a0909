#pragma once

#include "ui/outputform.h"

class DmxPlacementFields;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// sACN (E1.31): to the universe's multicast group, or to one receiver; the
// universe, the priority, where the lamps go, and the source name that
// receivers show.
class SacnForm : public OutputForm
{
    Q_OBJECT

public:
    // sourceName: what the library names this source.
    SacnForm(const QString &sourceName, QWidget *parent = nullptr);

    QString setting() const override;
    QString problem() const override;
    bool load(const QString &setting) override;
    bool takes(const QString &setting) const override;

private:
    void showGroup();
    void fieldsChanged();

    QRadioButton *multicast;
    QLabel *group;
    QRadioButton *toReceiver;
    QLineEdit *address;
    QSpinBox *universe;
    QSpinBox *priority;
    DmxPlacementFields *placement;
    QString port;  // a stored UDP port other than sACN's own, kept as it was
};

// The name the driver library gives an sACN source: the program's and the host's.
QString sacnSourceName();
