#pragma once

#include "loader/portlibraryinfo.h"

#include <QWidget>

// One kind of output's form in the port dialog: its fields, checked as they
// are typed, and the setting string they make.
class OutputForm : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // The setting the fields make; empty while a field is wrong.
    virtual QString setting() const = 0;
    // What is wrong, in the window's language; empty when the setting is made.
    virtual QString problem() const = 0;
    // Fills the fields from a setting of this kind; false when it is none.
    virtual bool load(const QString &setting) = 0;
    // Whether the setting is one of this kind.
    virtual bool takes(const QString &setting) const = 0;

signals:
    void changed();
};

// The library's outputs of one driver.
QList<PortOutput> outputsOfDriver(const QList<PortOutput> &outputs, const QString &driver);
