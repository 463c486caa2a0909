#pragma once

#include <QWidget>

class CachedLcdNumber;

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

// The mini display inside the main window's toolbar, built by the window's
// constructor and refreshed by its 20 ms status refresh. GUI thread only.
extern CachedLcdNumber *miniLcd;  // random-effect counter, or steps since Start
extern LevelBar *flashBar;     // lights briefly after each step (0..100)
extern LevelBar *ledBars[8];   // element i shows data bit i of the last output (0..1)
