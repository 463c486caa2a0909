#pragma once

#include <QColor>
#include <QWidget>

// How a lamp looks lit and dark, in the preview and in the editor's grid.
namespace LampColour {
inline const QColor lit(255, 200, 40);
inline const QColor dark(70, 70, 70);
}

// Eight lamps in a row, lamp 1 on the left, lit from one byte (bit i = lamp i + 1).
class LampRow : public QWidget
{
    Q_OBJECT

public:
    explicit LampRow(QWidget *parent = nullptr);

    void setValue(int value);
    int value() const { return shown; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int shown = 0;
};
