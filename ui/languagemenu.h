#pragma once

#include "ui/language.h"

#include <QMenu>

class QAction;

// The Language entry's submenu: one checked entry per language, each named in
// its own language, so that a reader of either finds it whatever the window
// shows. Choosing one switches at once and stores the choice.
class LanguageMenu : public QMenu
{
    Q_OBJECT

public:
    LanguageMenu(LanguageSwitch &languages, QWidget *parent);

signals:
    // The language is in effect but could not be stored for the next start.
    void storeFailed();

private:
    void choose(Language language);
    void showCurrent();

    LanguageSwitch &languages;
    QAction *russian;
    QAction *english;
};
