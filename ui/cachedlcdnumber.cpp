#include "ui/cachedlcdnumber.h"

#include <QEvent>
#include <QImage>
#include <QPainter>

namespace {

// Where the ink of each position lies: the runs of columns in which the
// picture of all eights differs from the blank one. One run per position, or
// an empty list when the digits touch or the picture has no ink.
QVector<int> sliceEndsBetween(const QImage &eights, const QImage &blank, int positions)
{
    QVector<int> runStarts;
    QVector<int> runEnds;
    bool inRun = false;
    for (int x = 0; x < eights.width(); ++x) {
        bool inked = false;
        for (int y = 0; y < eights.height() && !inked; ++y)
            inked = eights.pixel(x, y) != blank.pixel(x, y);
        if (inked && !inRun)
            runStarts.append(x);
        if (!inked && inRun)
            runEnds.append(x);
        inRun = inked;
    }
    if (inRun)
        runEnds.append(eights.width());
    if (runStarts.size() != positions)
        return {};

    // Each slice ends halfway between its ink and the next position's; the
    // last one takes the rest, frame included.
    QVector<int> ends;
    for (int position = 0; position + 1 < positions; ++position)
        ends.append((runEnds[position] + runStarts[position + 1]) / 2);
    ends.append(eights.width());
    return ends;
}

// A palette whose every group holds the colours of the group this one is
// painted with now, so a model that is not in an active window paints in the
// same colours as the widget it stands for.
QPalette paletteOfCurrentGroup(const QPalette &palette)
{
    QPalette flat = palette;
    const QPalette::ColorGroup current = palette.currentColorGroup();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colorRole = static_cast<QPalette::ColorRole>(role);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            flat.setBrush(group, colorRole, palette.brush(current, colorRole));
    }
    return flat;
}

} // namespace

bool CachedLcdNumber::Look::operator==(const Look &other) const
{
    return size == other.size && pixelRatio == other.pixelRatio && digits == other.digits
        && segmentStyle == other.segmentStyle && frameStyle == other.frameStyle && lineWidth == other.lineWidth
        && midLineWidth == other.midLineWidth && palette == other.palette && colorGroup == other.colorGroup
        && enabled == other.enabled && style == other.style;
}

CachedLcdNumber::CachedLcdNumber(QWidget *parent) : QLCDNumber(parent)
{
    display(0);  // what QLCDNumber shows from the start
}

void CachedLcdNumber::display(int number)
{
    if (mode() == Dec && !checkOverflow(number))
        shownDigits = QString::number(number).rightJustified(digitCount(), QLatin1Char(' '));
    QLCDNumber::display(number);
}

void CachedLcdNumber::changeEvent(QEvent *event)
{
    // A new style may paint the frame differently without changing anything
    // that Look holds.
    if (event->type() == QEvent::StyleChange)
        picturesValid = false;
    QLCDNumber::changeEvent(event);
}

CachedLcdNumber::Look CachedLcdNumber::currentLook() const
{
    Look look;
    look.size = size();
    look.pixelRatio = devicePixelRatioF();
    look.digits = digitCount();
    look.segmentStyle = segmentStyle();
    look.frameStyle = frameStyle();
    look.lineWidth = lineWidth();
    look.midLineWidth = midLineWidth();
    look.palette = palette().cacheKey();
    look.colorGroup = palette().currentColorGroup();
    look.enabled = isEnabled();
    look.style = style();
    return look;
}

QPixmap CachedLcdNumber::pictureOf(const QString &text, const Look &look) const
{
    QLCDNumber model(look.digits);
    model.setSegmentStyle(static_cast<SegmentStyle>(look.segmentStyle));
    model.setFrameStyle(look.frameStyle);
    model.setLineWidth(look.lineWidth);
    model.setMidLineWidth(look.midLineWidth);
    model.setPalette(paletteOfCurrentGroup(palette()));
    model.setEnabled(look.enabled);
    if (testAttribute(Qt::WA_SetStyle))
        model.setStyle(style());
    model.resize(look.size);
    model.display(text);

    QPixmap picture(look.size * look.pixelRatio);
    picture.setDevicePixelRatio(look.pixelRatio);
    picture.fill(Qt::transparent);
    model.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

void CachedLcdNumber::drawPictures(const Look &look)
{
    picturesLook = look;
    picturesValid = true;
    sliceEnds.clear();
    if (look.size.isEmpty() || look.digits <= 0)
        return;

    for (int digit = 0; digit < 10; ++digit)
        digitPictures[digit] = pictureOf(QString(look.digits, QLatin1Char('0' + digit)), look);
    blankPicture = pictureOf(QString(look.digits, QLatin1Char(' ')), look);
    minusPicture = pictureOf(QString(look.digits, QLatin1Char('-')), look);
    sliceEnds = sliceEndsBetween(digitPictures[8].toImage(), blankPicture.toImage(), look.digits);
}

const QPixmap *CachedLcdNumber::pictureFor(QChar sign) const
{
    if (sign >= QLatin1Char('0') && sign <= QLatin1Char('9'))
        return &digitPictures[sign.unicode() - '0'];
    if (sign == QLatin1Char(' '))
        return &blankPicture;
    if (sign == QLatin1Char('-'))
        return &minusPicture;
    return nullptr;
}

void CachedLcdNumber::paintEvent(QPaintEvent *event)
{
    const Look look = currentLook();
    if (!picturesValid || !(look == picturesLook))
        drawPictures(look);

    QVector<const QPixmap *> slices;
    if (sliceEnds.size() == shownDigits.size() && mode() == Dec) {
        for (QChar sign : std::as_const(shownDigits))
            slices.append(pictureFor(sign));
    }
    lastPaintFromPictures = !slices.isEmpty() && !slices.contains(nullptr);
    if (!lastPaintFromPictures) {
        QLCDNumber::paintEvent(event);
        return;
    }

    QPainter painter(this);
    int sliceStart = 0;
    for (int position = 0; position < slices.size(); ++position) {
        const QPixmap &picture = *slices[position];
        const QRect source(sliceStart, 0, sliceEnds[position] - sliceStart, picture.height());
        const QRectF target(source.x() / look.pixelRatio, 0, source.width() / look.pixelRatio,
                            source.height() / look.pixelRatio);
        painter.drawPixmap(target, picture, QRectF(source));
        sliceStart = sliceEnds[position];
    }
}
