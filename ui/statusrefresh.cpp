#include "ui/statusrefresh.h"

#include "engine/sharedstate.h"
#include "ui/cachedlcdnumber.h"
#include "ui/levelbar.h"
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

StatusRefresh::StatusRefresh(QWidget *window, Ui_MainWindow &form, const MiniDisplay &miniDisplay,
                             RefreshReads &reads, std::function<void()> showSynchro)
    : QObject(window), window(window), form(form), miniDisplay(miniDisplay), reads(reads),
      showSynchro(std::move(showSynchro))
{
    forgetShownOnChange();
}

void StatusRefresh::forgetShownOnChange()
{
    connect(form.spinBox, &QSpinBox::valueChanged, this, [this] { shown.delay.reset(); });
    connect(form.checkBox_9, &QAbstractButton::toggled, this, [this] { shown.direction.reset(); });
    connect(form.checkBox_10, &QAbstractButton::toggled, this, [this] { shown.randomEffect.reset(); });
    connect(form.checkBox_11, &QAbstractButton::toggled, this, [this] { shown.randomDelay.reset(); });
    connect(form.comboBox, &QComboBox::currentIndexChanged, this, [this] { shown.effect.reset(); });
    connect(form.checkBox_13, &QAbstractButton::toggled, this, [this] { shown.synchro.reset(); });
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
void StatusRefresh::run()
{
    const bool windowSeen = onScreen(window);
    const bool miniDisplaySeen = onScreen(form.mainToolBar);

    const int delay = sharedState.delayTicks.load();
    if (differs(shown.delay, delay)) {
        RefreshRead read(reads.delay, delay);
        form.spinBox->setValue(delay);
    }

    const int direction = sharedState.direction.load();
    if (differs(shown.direction, direction))
        form.checkBox_9->setChecked(direction == -1);
    const int randomEffect = sharedState.randomEffect.load();
    const bool randomEffectOn = randomEffect != 0;
    if (differs(shown.randomEffect, randomEffect)) {
        form.checkBox_10->setChecked(randomEffectOn);
        form.groupBox_4->setEnabled(randomEffectOn);
    }
    const int randomDelay = sharedState.randomDelay.load();
    if (differs(shown.randomDelay, randomDelay))
        form.checkBox_11->setChecked(randomDelay != 0);

    const int effect = sharedState.effectIndex.load();
    if (differs(shown.effect, effect)) {
        RefreshRead read(reads.effect, effect);
        form.comboBox->setCurrentIndex(effect);
    }

    const int counter = sharedState.randomEffectCounter.load();
    if (differsOnScreen(shown.counter, counter, windowSeen))
        form.lcdNumber->display(counter);
    const int miniCounter = randomEffectOn ? counter : sharedState.stepCounter.load();
    if (differsOnScreen(shown.miniCounter, miniCounter, miniDisplaySeen))
        miniDisplay.miniLcd->display(miniCounter);

    showAndCountDown(sharedState.syncFlash, [this, windowSeen](int value) {
        if (differsOnScreen(shown.syncBar, value != 0 ? 1 : 0, windowSeen))
            form.progressBar->setValue(value != 0 ? 1 : 0);
    });
    showAndCountDown(sharedState.stepFlash, [this, miniDisplaySeen](int value) {
        if (differsOnScreen(shown.flashLevel, value * 20, miniDisplaySeen))
            miniDisplay.flashBar->setValue(value * 20);
    });

    const int synchro = sharedState.synchro.load();
    if (differs(shown.synchro, synchro)) {
        form.checkBox_13->setChecked(synchro != 0);
        RefreshRead read(reads.synchro, synchro);
        showSynchro();
    }

    const int output = sharedState.outputByte.load();
    if (differsOnScreen(shown.output, output, miniDisplaySeen)) {
        for (int bit = 7; bit >= 0; --bit)
            miniDisplay.ledBars[bit]->setValue((output >> bit) & 1);
    }
}
