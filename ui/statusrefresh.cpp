// The shared control state -> the window and the mini display, every 20 ms.
#include "ui/mainwindow.h"

#include "engine/sharedstate.h"
#include "ui/minidisplay.h"
#include "ui_mainwindow.h"

#include <QLCDNumber>
#include <QProgressBar>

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

} // namespace

void MainWindow::updateCaption()
{
    // A spin box repaints itself, and the group box behind it, at every
    // setValue(), even with the value it holds; 50 times a second that is most
    // of what the window costs while the show plays.
    const int delay = sharedState.delayTicks.load();
    if (ui->spinBox->value() != delay) {
        RefreshRead read(refreshReadDelay, delay);
        ui->spinBox->setValue(delay);
    }

    ui->checkBox_9->setChecked(sharedState.direction.load() == -1);
    const bool randomEffectOn = sharedState.randomEffect.load() != 0;
    ui->checkBox_10->setChecked(randomEffectOn);
    ui->checkBox_11->setChecked(sharedState.randomDelay.load() != 0);
    ui->groupBox_4->setEnabled(randomEffectOn);

    const int effect = sharedState.effectIndex.load();
    {
        RefreshRead read(refreshReadEffect, effect);
        ui->comboBox->setCurrentIndex(effect);
    }

    const int counter = sharedState.randomEffectCounter.load();
    ui->lcdNumber->display(counter);
    miniLcd->display(randomEffectOn ? counter : sharedState.stepCounter.load());

    showAndCountDown(sharedState.syncFlash, [this](int value) { ui->progressBar->setValue(value != 0 ? 1 : 0); });
    showAndCountDown(sharedState.stepFlash, [](int value) { flashBar->setValue(value * 20); });

    const int synchro = sharedState.synchro.load();
    ui->checkBox_13->setChecked(synchro != 0);
    {
        RefreshRead read(refreshReadSynchro, synchro);
        on_checkBox_13_clicked();
    }

    const int output = sharedState.outputByte.load();
    for (int bit = 7; bit >= 0; --bit)
        ledBars[bit]->setValue((output >> bit) & 1);
}
