#pragma once

#include "ui/outputform.h"

class DmxPlacementFields;
class QComboBox;
class QLabel;
class QLineEdit;

// The FTDI USB-DMX interfaces the library found, and where the lamps go in
// the universe. An interface this user may not open shows the command that
// gives the user the group that may.
class UsbDmxForm : public OutputForm
{
    Q_OBJECT

public:
    UsbDmxForm(const QList<PortOutput> &interfaces, QWidget *parent = nullptr);

    QString setting() const override;
    QString problem() const override;
    bool load(const QString &setting) override;
    bool takes(const QString &setting) const override;

private:
    void showAccess();

    QList<PortOutput> found;
    QComboBox *interfaces;
    QLabel *access;
    QLineEdit *fixCommand;
    DmxPlacementFields *placement;
};
