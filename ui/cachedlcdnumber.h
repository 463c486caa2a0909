#pragma once

#include <QLCDNumber>
#include <QPixmap>
#include <QVector>

// A QLCDNumber for whole numbers that looks the same but draws its digits
// from pictures of itself. QLCDNumber builds every segment of every digit as
// an antialiased polygon at each repaint, about 170 k instructions for the
// mini display's counter, which changes at every step; copying five slices of
// ready pictures costs a few thousand.
//
// The pictures are drawn by QLCDNumber itself, on a model that has this
// widget's size and look: one with every position showing 0, one for each
// other digit, one all blank and one all minus. Where the picture of eights
// differs from the blank one tells where each position's slice lies. They are
// drawn again when the size or the look changes. Where a picture cannot be cut
// into one slice per digit (a widget too small for its digits), the widget
// paints as QLCDNumber does.
class CachedLcdNumber : public QLCDNumber
{
    Q_OBJECT

public:
    explicit CachedLcdNumber(QWidget *parent = nullptr);

    // As QLCDNumber::display(int), which this hides: call it through this
    // class, so the widget knows the digits to draw. A number with too many
    // digits leaves the display as it was and emits overflow().
    void display(int number);

    // Whether the last paint copied pictures (false: it painted as QLCDNumber).
    bool paintedFromPictures() const { return lastPaintFromPictures; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What the pictures depend on besides the digits.
    struct Look
    {
        QSize size;
        qreal pixelRatio = 0;
        int digits = 0;
        int segmentStyle = 0;
        int frameStyle = 0;
        int lineWidth = 0;
        int midLineWidth = 0;
        qint64 palette = 0;
        int colorGroup = 0;
        bool enabled = false;
        const QStyle *style = nullptr;

        bool operator==(const Look &other) const;
    };

    Look currentLook() const;
    void drawPictures(const Look &look);
    QPixmap pictureOf(const QString &text, const Look &look) const;
    const QPixmap *pictureFor(QChar sign) const;

    QString shownDigits;  // right-aligned in digitCount() places, as QLCDNumber shows them
    Look picturesLook;
    bool picturesValid = false;
    QPixmap digitPictures[10];  // every position showing the digit
    QPixmap blankPicture;
    QPixmap minusPicture;
    bool lastPaintFromPictures = false;
    QVector<int> sliceEnds;  // in device pixels: where the slice of each position ends
};
