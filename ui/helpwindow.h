#pragma once

#include <QWidget>

class LanguageSwitch;
class QTextBrowser;

// The help: what the controls, the front-panel keys and the indicator lamps
// do, and how to wire them, in the language the window shows. A window of its
// own beside the control window, so the operator can read while working.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    HelpWindow(const LanguageSwitch &languages, QWidget *parent);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showTexts();

    const LanguageSwitch &languages;
    QTextBrowser *browser;
};
