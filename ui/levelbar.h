#pragma once

#include <QWidget>

// A bar that shows a value from 0 to its maximum as a filled part, as a
// progress bar does, but drawn as flat rectangles and repainted only after its
// value changed, with the next repaint of the window. The mini display sets
// its bars 50 times a second; a QProgressBar repaints itself at once at every
// change of value (and the toolbar behind it), which was most of what the
// program cost while the show played.
class LevelBar : public QWidget
{
    Q_OBJECT

public:
    explicit LevelBar(int maximum, QWidget *parent = nullptr);

    int value() const { return current; }
    int maximum() const { return top; }
    // As QProgressBar::setValue: a value outside 0..maximum is ignored.
    void setValue(int value);

    // The size of a progress bar of the same style, so the toolbar keeps its layout.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int top;
    int current = 0;
};
