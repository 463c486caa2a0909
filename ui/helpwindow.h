#pragma once

#include <QWidget>

class LanguageSwitch;
class QTextBrowser;

// The help: what the controls, the menus, the front-panel keys and the
// indicator lamps do, how to wire them, and how to use each feature, in the
// language the window shows. A window of its own beside the control window,
// so the operator can read while working. It opens on the control window's
// screen at a size that fits there, down to a netbook's 1024×600; the text
// scrolls inside.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    HelpWindow(const LanguageSwitch &languages, QWidget *parent);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showTexts();
    void fitToScreen();

    const LanguageSwitch &languages;
    QTextBrowser *browser;
};
