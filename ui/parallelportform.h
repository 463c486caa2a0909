#pragma once

#include "ui/outputform.h"

class QComboBox;
class QLabel;
class QPushButton;

// The parallel ports the library found, each with whether this user may use
// it; where the File menu's driver installer fixes what is missing, a button
// runs it.
class ParallelPortForm : public OutputForm
{
    Q_OBJECT

public:
    ParallelPortForm(const QList<PortOutput> &ports, QWidget *parent = nullptr);

    QString setting() const override;
    QString problem() const override;
    bool load(const QString &setting) override;
    bool takes(const QString &setting) const override;

signals:
    void installDriverChosen();

private:
    void showAccess();

    QList<PortOutput> found;
    QComboBox *ports;
    QLabel *access;
    QPushButton *installButton;
};
