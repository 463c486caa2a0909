#include "ui/formfont.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

namespace {

constexpr double smallestPointSize = 6.0;
constexpr double pointStep = 0.5;

// Widgets with a text and a size of their own (no layout places them).
bool hasFixedSizeText(const QWidget *widget)
{
    if (!widget->parentWidget() || widget->parentWidget()->layout())
        return false;
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return !button->text().isEmpty();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return !label->text().isEmpty();
    return false;
}

}

int widthForText(const QWidget *widget)
{
    if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        const QStyle *style = button->style();
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
                           + style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        return button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() + 2 * margin;
    }
    return widget->sizeHint().width();
}

namespace {

bool everyTextFits(const QWidget *area)
{
    const QList<QWidget *> widgets = area->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (hasFixedSizeText(widget) && widthForText(widget) > widget->width())
            return false;
    }
    return true;
}

}

void fitFontToFixedGeometry(QWidget *area)
{
    // From the inherited size each time: texts of another language may fit
    // in a larger font than the last ones did.
    area->setFont(QFont());
    QFont font = area->font();
    while (!everyTextFits(area) && font.pointSizeF() - pointStep >= smallestPointSize) {
        font.setPointSizeF(font.pointSizeF() - pointStep);
        area->setFont(font);
    }
}
