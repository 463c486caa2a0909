#include "ui/levelbar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

LevelBar::LevelBar(int maximum, QWidget *parent) : QWidget(parent), top(maximum)
{
    // Every pixel is painted here: the toolbar behind need not be.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LevelBar::setValue(int value)
{
    if (value == current || value < 0 || value > top)
        return;
    current = value;
    emit valueChanged(value);
    update();
}

QSize LevelBar::sizeHint() const
{
    // The same sum as QProgressBar's, asked of the same style.
    QStyleOptionProgressBar option;
    option.initFrom(this);
    option.maximum = top;
    option.progress = current;
    option.state |= QStyle::State_Horizontal;
    const int chunk = style()->pixelMetric(QStyle::PM_ProgressBarChunkWidth, &option, this);
    const QSize content(qMax(9, chunk) * 7 + fontMetrics().horizontalAdvance(QLatin1Char('0')) * 4, chunk * 3 / 2);
    return style()->sizeFromContents(QStyle::CT_ProgressBar, &option, content, this);
}

QSize LevelBar::minimumSizeHint() const
{
    return QSize(sizeHint().height(), sizeHint().height());
}

void LevelBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect frame = rect();
    painter.fillRect(frame, palette().color(QPalette::Mid));
    const QRect inside = frame.adjusted(1, 1, -1, -1);
    painter.fillRect(inside, palette().color(QPalette::Base));
    if (current > 0 && top > 0) {
        QRect filled = inside;
        filled.setWidth(int(qint64(inside.width()) * current / top));
        painter.fillRect(filled, palette().color(QPalette::Highlight));
    }
}
