#pragma once

// A round lamp that is lit or dark; it repaints only when that changes.

#include <QColor>
#include <QWidget>

class LampWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LampWidget(const QColor &litColour, QWidget *parent = nullptr);

    bool isLit() const { return lit; }
    void setLit(bool on);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor litColour;
    bool lit = false;
};
