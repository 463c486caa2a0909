// The shared control state -> the window and the mini display, every 20 ms.
#include "ui/mainwindow.h"

#include "engine/sharedstate.h"
#include "ui/cachedlcdnumber.h"
#include "ui/minidisplay.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLCDNumber>
#include <QProgressBar>
#include <QSpinBox>
#include <QToolBar>
#include <QWindow>

namespace {

// Holds the value the refresh read for a widget while the refresh sets that
// widget, so the binding the change runs can tell a refresh write-back from
// the operator's own change.
class RefreshRead
{
public:
    RefreshRead(std::optional<int> &slot, int value) : slot(slot) { slot = value; }
    ~RefreshRead() { slot.reset(); }
    RefreshRead(const RefreshRead &) = delete;
    RefreshRead &operator=(const RefreshRead &) = delete;

private:
    std::optional<int> &slot;
};

// Shows a countdown's value, then counts it down by one; a value the engine
// stored after the read stands (it restarts the countdown).
template<typename Show>
void showAndCountDown(SharedInt &countdown, Show show)
{
    const int value = countdown.load();
    show(value);
    if (value != 0)
        countdown.compareExchange(value, value - 1);
}

// Whether a widget must show value: not the value that it was last given by
// the refresh. Remembers value.
bool differs(std::optional<int> &shown, int value)
{
    if (shown == value)
        return false;
    shown = value;
    return true;
}

// Whether the window that holds widget can be seen. Nobody sees a window that
// is shown but minimized or unmapped, yet Qt still paints it where the window
// manager keeps it mapped (for live thumbnails) and offscreen. A window never
// shown costs nothing to change (Qt drops the request), so it is set as usual.
bool onScreen(const QWidget *widget)
{
    const QWidget *window = widget->window();
    if (!window->isVisible())
        return true;
    if (window->isMinimized())
        return false;
    const QWindow *handle = window->windowHandle();
    return handle == nullptr || handle->isExposed();
}

// Like differs, for a widget that only shows its value: while it cannot be
// seen it is not set, and what it showed is forgotten, so that it is set
// again at the first refresh that finds it on screen.
bool differsOnScreen(std::optional<int> &shown, int value, bool visible)
{
    if (!visible) {
        shown.reset();
        return false;
    }
    return differs(shown, value);
}

} // namespace

void MainWindow::forgetShownOnChange()
{
    RefreshShown &shown = refreshShown;
    connect(ui->spinBox, &QSpinBox::valueChanged, this, [&shown] { shown.delay.reset(); });
    connect(ui->checkBox_9, &QAbstractButton::toggled, this, [&shown] { shown.direction.reset(); });
    connect(ui->checkBox_10, &QAbstractButton::toggled, this, [&shown] { shown.randomEffect.reset(); });
    connect(ui->checkBox_11, &QAbstractButton::toggled, this, [&shown] { shown.randomDelay.reset(); });
    connect(ui->comboBox, &QComboBox::currentIndexChanged, this, [&shown] { shown.effect.reset(); });
    connect(ui->checkBox_13, &QAbstractButton::toggled, this, [&shown] { shown.synchro.reset(); });
}

// Most runs find nothing changed (a step comes every 230 ms at the default
// delay), and then touch no widget at all: the refresh wakes 50 times a
// second, and at each wake-up every widget looked at costs its memory brought
// back into the processor's caches, which costs more than the comparisons.
//
// The counters, the bars and the lamps only show values; they are left alone
// while their window is minimized or hidden by the window manager. The
// countdowns still count down, and the widgets that store back (the form's
// boxes) are set as always.
void MainWindow::updateCaption()
{
    RefreshShown &shown = refreshShown;
    const bool windowSeen = onScreen(this);
    const bool miniDisplaySeen = onScreen(ui->mainToolBar);

    const int delay = sharedState.delayTicks.load();
    if (differs(shown.delay, delay)) {
        RefreshRead read(refreshReadDelay, delay);
        ui->spinBox->setValue(delay);
    }

    const int direction = sharedState.direction.load();
    if (differs(shown.direction, direction))
        ui->checkBox_9->setChecked(direction == -1);
    const int randomEffect = sharedState.randomEffect.load();
    const bool randomEffectOn = randomEffect != 0;
    if (differs(shown.randomEffect, randomEffect)) {
        ui->checkBox_10->setChecked(randomEffectOn);
        ui->groupBox_4->setEnabled(randomEffectOn);
    }
    const int randomDelay = sharedState.randomDelay.load();
    if (differs(shown.randomDelay, randomDelay))
        ui->checkBox_11->setChecked(randomDelay != 0);

    const int effect = sharedState.effectIndex.load();
    if (differs(shown.effect, effect)) {
        RefreshRead read(refreshReadEffect, effect);
        ui->comboBox->setCurrentIndex(effect);
    }

    const int counter = sharedState.randomEffectCounter.load();
    if (differsOnScreen(shown.counter, counter, windowSeen))
        ui->lcdNumber->display(counter);
    const int miniCounter = randomEffectOn ? counter : sharedState.stepCounter.load();
    if (differsOnScreen(shown.miniCounter, miniCounter, miniDisplaySeen))
        miniLcd->display(miniCounter);

    showAndCountDown(sharedState.syncFlash, [this, &shown, windowSeen](int value) {
        if (differsOnScreen(shown.syncBar, value != 0 ? 1 : 0, windowSeen))
            ui->progressBar->setValue(value != 0 ? 1 : 0);
    });
    showAndCountDown(sharedState.stepFlash, [&shown, miniDisplaySeen](int value) {
        if (differsOnScreen(shown.flashLevel, value * 20, miniDisplaySeen))
            flashBar->setValue(value * 20);
    });

    const int synchro = sharedState.synchro.load();
    if (differs(shown.synchro, synchro)) {
        ui->checkBox_13->setChecked(synchro != 0);
        RefreshRead read(refreshReadSynchro, synchro);
        on_checkBox_13_clicked();
    }

    const int output = sharedState.outputByte.load();
    if (differsOnScreen(shown.output, output, miniDisplaySeen)) {
        for (int bit = 7; bit >= 0; --bit)
            ledBars[bit]->setValue((output >> bit) & 1);
    }
}
