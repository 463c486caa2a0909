// The operator's controls store into the shared control state.
#include "windowtestsupport.h"

#include "engine/sharedstate.h"
#include "ui/mainwindow.h"

#include <QtWidgets>
#include <QTest>

namespace {

// Drags the splitter handle so that the first slider becomes firstWidth wide,
// the way the operator's mouse does it.
void dragSplitterTo(QSplitter *splitter, int firstWidth)
{
    QSplitterHandle *handle = splitter->handle(1);
    const QPoint grab(0, handle->height() / 2);
    const QPoint targetGlobal = splitter->mapToGlobal(QPoint(firstWidth, splitter->height() / 2));
    const QPoint target = handle->mapFromGlobal(targetGlobal);
    QMouseEvent press(QEvent::MouseButtonPress, grab, handle->mapToGlobal(grab), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &press);
    QMouseEvent move(QEvent::MouseMove, target, targetGlobal, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, target, targetGlobal, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &release);
}

SharedInt &variableNamed(const QString &name)
{
    static const QHash<QString, SharedInt SharedState::*> variables = {
        {"direction", &SharedState::direction},       {"randomEffect", &SharedState::randomEffect},
        {"randomDelay", &SharedState::randomDelay},   {"stroboscope", &SharedState::stroboscope},
        {"synchro", &SharedState::synchro},           {"clockGenerator", &SharedState::clockGenerator},
    };
    if (!variables.contains(name))
        qFatal("no shared variable %s in the test's table", qPrintable(name));
    return sharedState.*variables.value(name);
}

} // namespace

class WindowBindingsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void outputBoxStoresItsBit_data();
    void outputBoxStoresItsBit();
    void clearingABitDropsStrayHighBits();
    void switchBoxStores_data();
    void switchBoxStores();
    void reverseOverridesTheFrontPanel();
    void dependentControlsFollowTheirSwitch();
    void valueWidgetsStore_data();
    void valueWidgetsStore();
    void startStopToggles();
    void counterResetAndClockTick();
    void rangeSlidersStoreAndLabel();
    void splitterMoveReRangesTheSliders_data();
    void splitterMoveReRangesTheSliders();

private:
    SettingsSandbox sandbox;
    std::unique_ptr<MainWindow> window;
};

void WindowBindingsTest::initTestCase()
{
    QVERIFY2(sandbox.isValid(), "no temporary directory for the settings store");
}

void WindowBindingsTest::init()
{
    sharedState.reset();
    sandbox.clear();
    window = buildWindow();
}

void WindowBindingsTest::cleanup()
{
    window.reset();
}

void WindowBindingsTest::outputBoxStoresItsBit_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("withoutIt");
    const char *const names[] = {"checkBox",   "checkBox_2", "checkBox_3", "checkBox_4",
                                 "checkBox_5", "checkBox_6", "checkBox_7", "checkBox_8"};
    for (int bit = 0; bit < 8; ++bit)
        QTest::newRow(names[bit]) << QString::fromLatin1(names[bit]) << (255 & ~(1 << bit));
}

void WindowBindingsTest::outputBoxStoresItsBit()
{
    QFETCH(QString, box);
    QFETCH(int, withoutIt);
    auto *checkBox = child<QCheckBox>(window.get(), box.toLatin1());
    checkBox->click();
    QCOMPARE(sharedState.outMask.load(), withoutIt);
    checkBox->click();
    QCOMPARE(sharedState.outMask.load(), 255);
}

void WindowBindingsTest::clearingABitDropsStrayHighBits()
{
    const char *const names[] = {"checkBox",   "checkBox_2", "checkBox_3", "checkBox_4",
                                 "checkBox_5", "checkBox_6", "checkBox_7", "checkBox_8"};
    for (const char *name : names)
        child<QCheckBox>(window.get(), name)->click();
    QCOMPARE(sharedState.outMask.load(), 0);

    sharedState.outMask.store(0x1FF);
    child<QCheckBox>(window.get(), "checkBox_4")->click();  // checks it again: OR keeps the rest
    QCOMPARE(sharedState.outMask.load(), 0x1FF);
    child<QCheckBox>(window.get(), "checkBox_4")->click();  // clears bit 3 and everything above bit 7
    QCOMPARE(sharedState.outMask.load(), 0xF7);
}

void WindowBindingsTest::switchBoxStores_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<int>("whenChecked");
    QTest::addColumn<int>("whenClear");
    QTest::newRow("checkBox_9 reverse") << "checkBox_9" << "direction" << -1 << 1;
    QTest::newRow("checkBox_10 random effect") << "checkBox_10" << "randomEffect" << 1 << 0;
    QTest::newRow("checkBox_11 random delay") << "checkBox_11" << "randomDelay" << 1 << 0;
    QTest::newRow("checkBox_12 stroboscope") << "checkBox_12" << "stroboscope" << 1 << 0;
    QTest::newRow("checkBox_13 synchro") << "checkBox_13" << "synchro" << 1 << 0;
    QTest::newRow("checkBox_14 clock generator") << "checkBox_14" << "clockGenerator" << 1 << 0;
}

void WindowBindingsTest::switchBoxStores()
{
    QFETCH(QString, box);
    QFETCH(QString, variable);
    QFETCH(int, whenChecked);
    QFETCH(int, whenClear);
    child<QGroupBox>(window.get(), "groupBox_4")->setEnabled(true);  // checkBox_11 lives in it
    auto *checkBox = child<QCheckBox>(window.get(), box.toLatin1());
    SharedInt &shared = variableNamed(variable);

    checkBox->click();
    QCOMPARE(shared.load(), checkBox->isChecked() ? whenChecked : whenClear);
    checkBox->click();
    QCOMPARE(shared.load(), checkBox->isChecked() ? whenChecked : whenClear);
    // Setting the box from code (as the refresh does) runs no binding.
    const int before = shared.load();
    checkBox->setChecked(!checkBox->isChecked());
    QCOMPARE(shared.load(), before);
}

void WindowBindingsTest::reverseOverridesTheFrontPanel()
{
    auto *reverse = child<QCheckBox>(window.get(), "checkBox_9");
    reverse->click();
    sharedState.direction.store(1);  // the reverse key flipped it meanwhile
    reverse->setChecked(false);
    reverse->click();                // checked again by the operator
    QCOMPARE(sharedState.direction.load(), -1);
}

void WindowBindingsTest::dependentControlsFollowTheirSwitch()
{
    auto *group = child<QGroupBox>(window.get(), "groupBox_4");
    auto *tick = child<QPushButton>(window.get(), "pushButton_3");
    auto *syncBar = child<QProgressBar>(window.get(), "progressBar");

    child<QCheckBox>(window.get(), "checkBox_10")->click();
    QVERIFY(group->isEnabled());
    child<QCheckBox>(window.get(), "checkBox_11")->click();
    QCOMPARE(sharedState.randomDelay.load(), 1);
    child<QCheckBox>(window.get(), "checkBox_10")->click();
    QVERIFY(!group->isEnabled());
    QCOMPARE(sharedState.randomDelay.load(), 1);  // disabling the group keeps the switch

    child<QCheckBox>(window.get(), "checkBox_13")->click();
    QVERIFY(tick->isEnabled());
    QVERIFY(syncBar->isEnabled());
    child<QCheckBox>(window.get(), "checkBox_13")->click();
    QVERIFY(!tick->isEnabled());
    QVERIFY(!syncBar->isEnabled());
}

void WindowBindingsTest::valueWidgetsStore_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<int>("stored");
    QTest::newRow("spinBox 150") << "spinBox" << 150 << "delayTicks" << 150;
    QTest::newRow("spinBox 0") << "spinBox" << 0 << "delayTicks" << 0;
    QTest::newRow("delay slider 640") << "horizontalSlider" << 640 << "delayTicks" << 640;
    QTest::newRow("comboBox 18") << "comboBox" << 18 << "effectIndex" << 18;
    QTest::newRow("spinBox_2 250") << "spinBox_2" << 250 << "strobeDelayMs" << 250;
    QTest::newRow("spinBox_2 above range") << "spinBox_2" << 900 << "strobeDelayMs" << 500;
}

void WindowBindingsTest::valueWidgetsStore()
{
    QFETCH(QString, widget);
    QFETCH(int, value);
    QFETCH(QString, variable);
    QFETCH(int, stored);
    QWidget *target = child<QWidget>(window.get(), widget.toLatin1());
    const QByteArray property = qobject_cast<QComboBox *>(target) ? "currentIndex" : "value";
    target->setProperty(property.constData(), value);
    const int held = variable == QLatin1String("delayTicks")    ? sharedState.delayTicks.load()
                     : variable == QLatin1String("effectIndex") ? sharedState.effectIndex.load()
                                                                : sharedState.strobeDelayMs.load();
    QCOMPARE(held, stored);
}

void WindowBindingsTest::startStopToggles()
{
    auto *startStop = child<QPushButton>(window.get(), "pushButton");
    sharedState.stepCounter.store(37);

    startStop->click();
    QCOMPARE(sharedState.running.load(), 0);
    QCOMPARE(startStop->text(), QStringLiteral("Пуск"));
    QCOMPARE(sharedState.stepCounter.load(), 37);  // Stop keeps the count on show

    startStop->click();
    QCOMPARE(sharedState.running.load(), 1);
    QCOMPARE(startStop->text(), QStringLiteral("Стоп"));
    QCOMPARE(sharedState.stepCounter.load(), 0);
}

void WindowBindingsTest::counterResetAndClockTick()
{
    child<QCheckBox>(window.get(), "checkBox_10")->click();  // enables the counter reset
    sharedState.randomEffectCounter.store(12);
    child<QPushButton>(window.get(), "pushButton_2")->click();
    QCOMPARE(sharedState.randomEffectCounter.load(), 0);

    auto *tick = child<QPushButton>(window.get(), "pushButton_3");
    tick->click();  // disabled while synchronisation is off
    QCOMPARE(sharedState.syncPulse.load(), 0);
    child<QCheckBox>(window.get(), "checkBox_13")->click();
    tick->click();
    QCOMPARE(sharedState.syncPulse.load(), 1);
}

void WindowBindingsTest::rangeSlidersStoreAndLabel()
{
    auto *minSlider = child<QSlider>(window.get(), "horizontalSlider_2");
    auto *maxSlider = child<QSlider>(window.get(), "horizontalSlider_3");
    auto *label = child<QLabel>(window.get(), "label_2");
    minSlider->setRange(0, 999);
    maxSlider->setRange(0, 999);
    minSlider->setValue(40);
    QCOMPARE(sharedState.minRandomDelay.load(), 40);
    QCOMPARE(label->text(), QStringLiteral("40-%1").arg(maxSlider->value()));
    maxSlider->setValue(700);
    QCOMPARE(sharedState.maxRandomDelay.load(), 700);
    QCOMPARE(label->text(), QStringLiteral("40-700"));
}

void WindowBindingsTest::splitterMoveReRangesTheSliders_data()
{
    QTest::addColumn<int>("firstWidth");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("minAfter");
    QTest::addColumn<int>("maxAfter");
    QTest::newRow("far left") << 0 << 0 << 999 << 0 << 0 << 999;
    QTest::newRow("far right") << 160 << 0 << 999 << 999 << 0 << 999;
    QTest::newRow("middle, inside") << 80 << 100 << 700 << 499 << 100 << 700;
    QTest::newRow("middle lowers the minimum") << 80 << 600 << 700 << 499 << 499 << 700;
    QTest::newRow("middle raises the maximum") << 80 << 100 << 300 << 499 << 100 << 499;
    QTest::newRow("far left, maximum at its floor") << 0 << 0 << 0 << 0 << 0 << 0;
}

void WindowBindingsTest::splitterMoveReRangesTheSliders()
{
    QFETCH(int, firstWidth);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, boundary);
    QFETCH(int, minAfter);
    QFETCH(int, maxAfter);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *splitter = child<QSplitter>(window.get(), "splitter");
    auto *minSlider = child<QSlider>(window.get(), "horizontalSlider_2");
    auto *maxSlider = child<QSlider>(window.get(), "horizontalSlider_3");
    minSlider->setRange(0, 999);
    maxSlider->setRange(0, 999);
    minSlider->setValue(min);
    maxSlider->setValue(max);

    dragSplitterTo(splitter, firstWidth);
    QCOMPARE(minSlider->width(), firstWidth);
    QCOMPARE(minSlider->maximum(), boundary);
    QCOMPARE(maxSlider->minimum(), boundary);
    QCOMPARE(maxSlider->maximum(), 999);
    QCOMPARE(sharedState.minRandomDelay.load(), minAfter);
    QCOMPARE(sharedState.maxRandomDelay.load(), maxAfter);
    QCOMPARE(child<QLabel>(window.get(), "label_2")->text(), QStringLiteral("%1-%2").arg(minAfter).arg(maxAfter));
}

QTEST_MAIN(WindowBindingsTest)
#include "tst_window_bindings.moc"
