#pragma once

#include "ui/outputform.h"

class QLineEdit;
class QPushButton;

// The simulated port: its file, and the virtual front panel opened on it.
class SimulatedPortForm : public OutputForm
{
    Q_OBJECT

public:
    // defaultFile: the library's own file; toolsDir: where lumora-panel is.
    SimulatedPortForm(const QString &defaultFile, const QString &toolsDir, QWidget *parent = nullptr);

    QString setting() const override;
    QString problem() const override;
    bool load(const QString &setting) override;
    bool takes(const QString &setting) const override;

    // The panel's command for the file, found in toolsDir; empty when it is not there.
    QStringList panelCommand() const;

private:
    void openPanel();

    QString toolsDir;
    QLineEdit *file;
    QPushButton *panelButton;
};
