#pragma once

#include <QLabel>

class QStatusBar;

// A lasting note in a status bar, such as why the port cannot be used or why
// sound sync went off. Every note of the window goes through here, so that
// each one behaves alike:
// - it shows one line, cut short with "…" to the room the bar gives it: a
//   note holds paths, device names and lists of any length, and a label's
//   minimum width would otherwise become the window's;
// - its tooltip holds the whole text, and any details below it;
// - it is plain text, since much of what it says comes from outside (file and
//   device names, the driver library's messages) and may look like markup.
class StatusNote : public QLabel
{
    Q_OBJECT

public:
    explicit StatusNote(QWidget *parent = nullptr);

    // A note in the bar's normal area: a passing message covers it for a
    // while, and it comes back, unlike a message that the next one replaces.
    static StatusNote *add(QStatusBar *bar, const QString &objectName);

    // Shows text (details only in the tooltip); an empty text hides the note.
    void say(const QString &text, const QString &details = QString());
    // What the note shows in the room it has now: the text on one line, cut
    // short if it does not fit.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A tooltip that shows text as it is written. Qt shows a tooltip that looks
// like markup as markup, so the text is escaped; as markup, a long tooltip
// also wraps instead of running off the screen.
QString plainToolTip(const QString &text);
