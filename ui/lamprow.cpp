/*
 * Keeps one byte and paints its bits as circles; setValue() asks for a repaint when the byte
 * changes.
 */
#include "ui/lamprow.h"

#include <QPainter>

namespace {
constexpr int lampCount = 8;
constexpr int lampSize = 22;
constexpr int gap = 6;
}

LampRow::LampRow(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LampRow::setValue(int value)
{
    value &= 0xFF;
    if (value == shown)
        return;
    shown = value;
    update();
}

QSize LampRow::sizeHint() const
{
    return QSize(lampCount * (lampSize + gap), lampSize + 2);
}

void LampRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    for (int lamp = 0; lamp < lampCount; ++lamp) {
        const bool lit = (shown >> lamp) & 1;
        painter.setBrush(lit ? LampColour::lit : LampColour::dark);
        // Half the gap lies on each side: lamp 0 starts at x = 3, lamp 1 at 31, lamp 7 at 199,
        // within sizeHint()'s 224 pixels.
        painter.drawEllipse(QRect(lamp * (lampSize + gap) + gap / 2, 1, lampSize, lampSize));
    }
}
