#include "tools/lumora-panel/lampwidget.h"

#include <QPainter>

LampWidget::LampWidget(const QColor &litColour, QWidget *parent) : QWidget(parent), litColour(litColour)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LampWidget::setLit(bool on)
{
    if (on == lit)
        return;
    lit = on;
    update();
}

QSize LampWidget::sizeHint() const
{
    return QSize(30, 30);
}

void LampWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bulb = QRectF(rect()).adjusted(3, 3, -3, -3);
    const QColor dark = litColour.darker(400);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(lit ? litColour : dark);
    painter.drawEllipse(bulb);
    if (lit) {
        // A small highlight, so that a lit lamp reads as lit even in grey scale.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 150));
        painter.drawEllipse(QRectF(bulb.left() + bulb.width() * 0.25, bulb.top() + bulb.height() * 0.2,
                                   bulb.width() * 0.3, bulb.height() * 0.25));
    }
}
