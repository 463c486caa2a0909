#pragma once

#include "ui/outputform.h"

class DmxPlacementFields;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// Art-Net: to one node by its address, or to every node of a network through
// the directed broadcast of one of this machine's interfaces; the universe
// (the 15-bit Port-Address, shown as Net, Sub-Net and Universe too), and
// where the lamps go in it.
class ArtNetForm : public OutputForm
{
    Q_OBJECT

public:
    // broadcasts: the library's Art-Net outputs to the broadcast of an interface.
    ArtNetForm(const QList<PortOutput> &broadcasts, QWidget *parent = nullptr);

    QString setting() const override;
    QString problem() const override;
    bool load(const QString &setting) override;

private:
    void showUniverseParts();
    void fieldsChanged();

    QRadioButton *toNode;
    QLineEdit *address;
    QRadioButton *toNetwork;
    QComboBox *networks;
    QSpinBox *universe;
    QLabel *universeParts;
    DmxPlacementFields *placement;
    QString port;  // a stored UDP port other than Art-Net's own, kept as it was
};
