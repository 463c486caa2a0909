#pragma once

#include <QObject>

#include <functional>
#include <optional>

class MiniDisplay;
class QWidget;
class Ui_MainWindow;

// While the status refresh sets a widget from a shared variable, the value it
// read for that widget (else nothing). The binding that the widget's change
// runs then stores only if the engine has not stored a newer value since that
// read; a binding run by the operator stores plainly.
struct RefreshReads
{
    std::optional<int> delay;
    std::optional<int> effect;
    std::optional<int> synchro;
};

// The shared control state -> the window's form and the mini display, run by
// the window's 20 ms refresh timer (MainWindow::updateCaption). GUI thread
// only.
class StatusRefresh : public QObject
{
    Q_OBJECT

public:
    // showSynchro runs when the refresh has put a changed synchro state into
    // its check box, so that the window shows what goes with it.
    StatusRefresh(QWidget *window, Ui_MainWindow &form, const MiniDisplay &miniDisplay, RefreshReads &reads,
                  std::function<void()> showSynchro);

    void run();

private:
    void forgetShownOnChange();

    QWidget *window;
    Ui_MainWindow &form;
    const MiniDisplay &miniDisplay;
    RefreshReads &reads;
    std::function<void()> showSynchro;

    // What the refresh last put on the screen, per widget (nothing before its
    // first run). The refresh touches a widget only when what it would show
    // differs. A widget that changes for any other reason (the operator)
    // forgets its entry, so the next refresh sets it again even if the engine
    // has meanwhile stored back the value shown before.
    struct Shown
    {
        std::optional<int> delay, direction, randomEffect, randomDelay, effect;
        std::optional<int> counter, miniCounter, syncBar, flashLevel, synchro, output;
    };
    Shown shown;
};
