// The operator's controls -> the shared control state. The engine picks every
// change up at its next 10 ms tick; nothing here calls the port worker.
#include "ui/mainwindow.h"

#include "engine/sharedstate.h"
#include "ui_mainwindow.h"

namespace {

// A store caused by the status refresh carries the value the refresh read a
// moment ago; if the engine has stored since, its newer value must stand.
void storeFromWidget(SharedInt &variable, int value, const std::optional<int> &refreshRead)
{
    if (refreshRead)
        variable.compareExchange(*refreshRead, value);
    else
        variable.store(value);
}

int switchState(const QAbstractButton *box)
{
    return box->isChecked() ? 1 : 0;
}

} // namespace

void MainWindow::on_spinBox_valueChanged(int arg1)
{
    storeFromWidget(sharedState.delayTicks, arg1, refreshReads.delay);
}

void MainWindow::on_comboBox_currentIndexChanged(int index)
{
    storeFromWidget(sharedState.effectIndex, index, refreshReads.effect);
}

void MainWindow::on_spinBox_2_valueChanged(int arg1)
{
    sharedState.strobeDelayMs.store(arg1);
}

void MainWindow::on_checkBox_9_released()
{
    sharedState.direction.store(ui->checkBox_9->isChecked() ? -1 : 1);
}

void MainWindow::on_checkBox_10_released()
{
    const int state = switchState(ui->checkBox_10);
    sharedState.randomEffect.store(state);
    ui->groupBox_4->setEnabled(state != 0);
}

void MainWindow::on_checkBox_11_released()
{
    sharedState.randomDelay.store(switchState(ui->checkBox_11));
}

void MainWindow::on_checkBox_12_released()
{
    sharedState.stroboscope.store(switchState(ui->checkBox_12));
}

void MainWindow::on_checkBox_13_clicked()
{
    const int state = switchState(ui->checkBox_13);
    storeFromWidget(sharedState.synchro, state, refreshReads.synchro);
    ui->pushButton_3->setEnabled(state != 0);
    ui->progressBar->setEnabled(state != 0);
}

void MainWindow::on_checkBox_14_released()
{
    sharedState.clockGenerator.store(switchState(ui->checkBox_14));
}

// Clearing a bit ANDs the whole mask with an 8-bit value, so any stray bit
// above bit 7 goes as well; only the engine reads outMask, so no other thread
// can change it between this read and store.
void MainWindow::storeOutputBit(int bit)
{
    const int bitValue = 1 << bit;
    const int mask = sharedState.outMask.load();
    sharedState.outMask.store(outputBox(bit)->isChecked() ? mask | bitValue : mask & (0xFF & ~bitValue));
}

void MainWindow::on_checkBox_released() { storeOutputBit(0); }
void MainWindow::on_checkBox_2_released() { storeOutputBit(1); }
void MainWindow::on_checkBox_3_released() { storeOutputBit(2); }
void MainWindow::on_checkBox_4_released() { storeOutputBit(3); }
void MainWindow::on_checkBox_5_released() { storeOutputBit(4); }
void MainWindow::on_checkBox_6_released() { storeOutputBit(5); }
void MainWindow::on_checkBox_7_released() { storeOutputBit(6); }
void MainWindow::on_checkBox_8_released() { storeOutputBit(7); }

void MainWindow::on_pushButton_2_clicked()
{
    sharedState.randomEffectCounter.store(0);
}

void MainWindow::on_pushButton_3_clicked()
{
    sharedState.syncPulse.store(1);
}

// Start/Stop only pauses the stepping; the engine thread keeps ticking.
void MainWindow::on_pushButton_clicked()
{
    const bool nowRunning = sharedState.running.load() == 0;
    sharedState.running.store(nowRunning ? 1 : 0);
    showRunningState();
    if (nowRunning)
        sharedState.stepCounter.store(0);
}

void MainWindow::on_horizontalSlider_2_valueChanged(int value)
{
    showDelayRangeLabel();
    sharedState.minRandomDelay.store(value);
}

void MainWindow::on_horizontalSlider_3_valueChanged(int value)
{
    showDelayRangeLabel();
    sharedState.maxRandomDelay.store(value);
}

void MainWindow::on_splitter_splitterMoved(int, int)
{
    updateDelayRange();
}

// The two sliders read as one 0..999 scale split by the splitter handle: the
// minimum slider covers 0..B, the maximum slider B..999. Re-ranging clamps a
// slider's value, and its binding then stores the clamped bound.
void MainWindow::updateDelayRange()
{
    const int splitterScale = 160;  // the two sliders' widths add up to this
    const int boundary = ui->horizontalSlider_2->width() * 999 / splitterScale;
    ui->horizontalSlider_2->setMaximum(boundary);
    ui->horizontalSlider_3->setMinimum(ui->horizontalSlider_2->maximum());
    showDelayRangeLabel();
}

void MainWindow::showDelayRangeLabel()
{
    ui->label_2->setText(QStringLiteral("%1-%2")
                             .arg(ui->horizontalSlider_2->value())
                             .arg(ui->horizontalSlider_3->value()));
}
