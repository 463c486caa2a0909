#pragma once

#include "ui/outputform.h"

class QComboBox;

// An output kind that this program has no form for: the settings that the
// library lists for it, as the library words them.
class OtherOutputForm : public OutputForm
{
    Q_OBJECT

public:
    OtherOutputForm(const QList<PortOutput> &outputs, QWidget *parent = nullptr);

    QString setting() const override;
    QString problem() const override;
    bool load(const QString &setting) override;
    bool takes(const QString &setting) const override;

private:
    QComboBox *settings;
};
