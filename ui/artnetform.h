#pragma once

#include "ui/outputform.h"

#include <functional>

class DmxPlacementFields;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Art-Net: to one node, picked from those that answer a poll or by its
// address, or to every node of a network through the directed broadcast of
// one of this machine's interfaces; the universe (the 15-bit Port-Address,
// shown as Net, Sub-Net and Universe too), and where the lamps go in it.
class ArtNetForm : public OutputForm
{
    Q_OBJECT

public:
    // Polls the network for nodes, listening for milliseconds; the form calls
    // it on a thread of its own.
    using Discovery = std::function<std::optional<ArtNetNodes>(int milliseconds)>;

    // broadcasts: the library's Art-Net outputs to the broadcast of an
    // interface; discover: null when the library cannot poll.
    ArtNetForm(const QList<PortOutput> &broadcasts, Discovery discover = {}, QWidget *parent = nullptr);

    QString setting() const override;
    QString problem() const override;
    bool load(const QString &setting) override;
    bool takes(const QString &setting) const override;

private:
    void showUniverseParts();
    void fieldsChanged();
    void search();
    void showNodes(const std::optional<ArtNetNodes> &found);
    void nodePicked();

    Discovery discover;
    QList<ArtNetNode> nodes;
    QRadioButton *toFound;
    QComboBox *found;
    QPushButton *searchButton;
    QLabel *searchState;
    QRadioButton *toNode;
    QLineEdit *address;
    QRadioButton *toNetwork;
    QComboBox *networks;
    QSpinBox *universe;
    QLabel *universeParts;
    DmxPlacementFields *placement;
    QString port;  // a stored UDP port other than Art-Net's own, kept as it was
};
