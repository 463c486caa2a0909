#include "ui/statusnote.h"

#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QTextDocument>

StatusNote::StatusNote(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

StatusNote *StatusNote::add(QStatusBar *bar, const QString &objectName)
{
    auto *note = new StatusNote(bar);
    note->setObjectName(objectName);
    note->hide();
    bar->addWidget(note, 1);
    return note;
}

void StatusNote::say(const QString &text, const QString &details)
{
    setText(text);
    setToolTip(details.isEmpty() ? plainToolTip(text) : plainToolTip(text + QLatin1Char('\n') + details));
    setVisible(!text.isEmpty());
    update();
}

QString StatusNote::shownText() const
{
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width());
}

// Room for "…" alone: the note takes what the bar can spare and never asks
// the window for more.
QSize StatusNote::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins.left() + margins.right(), whole.height()};
}

void StatusNote::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shownText(), foregroundRole());
}

QString plainToolTip(const QString &text)
{
    return Qt::convertFromPlainText(text);
}
