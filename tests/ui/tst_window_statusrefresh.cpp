// The 20 ms refresh mirrors the engine's changes, counts the flashes down and
// never undoes a store the engine made after the refresh read the variable.
#include "windowtestsupport.h"

#include "engine/sharedstate.h"
#include "ui/mainwindow.h"
#include "ui/cachedlcdnumber.h"
#include "ui/levelbar.h"

#include <QtWidgets>
#include <QTest>

class WindowStatusRefreshTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mirrorsEngineChanges();
    void reverseKeyFlipsTheBox_data();
    void reverseKeyFlipsTheBox();
    void startStopButtonFollowsTheState();
    void randomChangeMovesTheEffectList();
    void synchroOffFromThePanel();
    void delayOutsideTheSpinBoxIsStoredAsItsBound();
    void miniLcdShowsTheRightCounter_data();
    void miniLcdShowsTheRightCounter();
    void ledBarsShowTheOutputByte_data();
    void ledBarsShowTheOutputByte();
    void stepFlashCountsDown_data();
    void stepFlashCountsDown();
    void syncFlashLightsTheSyncBar();
    void unchangedStatePaintsNothing();
    void stepPaintsOnlyTheChangedLamps();
    void minimizedWindowOnlyCountsDown();
    void operatorChangeUndoneByTheEngine_data();
    void operatorChangeUndoneByTheEngine();

    void writeBackKeepsANewerEngineStore_data();
    void writeBackKeepsANewerEngineStore();
    void countdownKeepsARestartByTheEngine_data();
    void countdownKeepsARestartByTheEngine();

private:
    SettingsSandbox sandbox;
    std::unique_ptr<MainWindow> window;
    MiniDisplayWidgets mini() const { return MiniDisplayWidgets(window.get()); }
};

void WindowStatusRefreshTest::initTestCase()
{
    QVERIFY2(sandbox.isValid(), "no temporary directory for the settings store");
}

void WindowStatusRefreshTest::init()
{
    sharedState.reset();
    sandbox.clear();
    window = buildWindow();
}

void WindowStatusRefreshTest::cleanup()
{
    window.reset();
}

void WindowStatusRefreshTest::mirrorsEngineChanges()
{
    sharedState.randomEffect.store(1);
    sharedState.randomDelay.store(1);
    sharedState.randomEffectCounter.store(321);
    runRefresh(*window);
    QVERIFY(child<QCheckBox>(window.get(), "checkBox_10")->isChecked());
    QVERIFY(child<QCheckBox>(window.get(), "checkBox_11")->isChecked());
    QVERIFY(child<QGroupBox>(window.get(), "groupBox_4")->isEnabled());
    QCOMPARE(child<QLCDNumber>(window.get(), "lcdNumber")->intValue(), 321);

    sharedState.randomEffect.store(0);  // the held effect key switched it off
    runRefresh(*window);
    QVERIFY(!child<QCheckBox>(window.get(), "checkBox_10")->isChecked());
    QVERIFY(!child<QGroupBox>(window.get(), "groupBox_4")->isEnabled());
}

// Start and stop from elsewhere (the remote page): the button names what its
// next press does.
void WindowStatusRefreshTest::startStopButtonFollowsTheState()
{
    auto *startStop = child<QPushButton>(window.get(), "pushButton");
    QCOMPARE(startStop->text(), QStringLiteral("Стоп"));
    sharedState.running.store(0);
    runRefresh(*window);
    QCOMPARE(startStop->text(), QStringLiteral("Пуск"));
    sharedState.running.store(1);
    runRefresh(*window);
    QCOMPARE(startStop->text(), QStringLiteral("Стоп"));
}

void WindowStatusRefreshTest::reverseKeyFlipsTheBox_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("checked");
    QTest::newRow("reverse") << -1 << true;
    QTest::newRow("forward") << 1 << false;
}

void WindowStatusRefreshTest::reverseKeyFlipsTheBox()
{
    QFETCH(int, direction);
    QFETCH(bool, checked);
    child<QCheckBox>(window.get(), "checkBox_9")->setChecked(!checked);
    sharedState.direction.store(direction);
    runRefresh(*window);
    QCOMPARE(child<QCheckBox>(window.get(), "checkBox_9")->isChecked(), checked);
    QCOMPARE(sharedState.direction.load(), direction);
}

void WindowStatusRefreshTest::randomChangeMovesTheEffectList()
{
    sharedState.effectIndex.store(11);
    runRefresh(*window);
    QCOMPARE(child<QComboBox>(window.get(), "comboBox")->currentIndex(), 11);
    QCOMPARE(child<QComboBox>(window.get(), "comboBox")->currentText(), QStringLiteral("4 перемигиваются 4 бегущая тень"));
    QCOMPARE(sharedState.effectIndex.load(), 11);
}

void WindowStatusRefreshTest::synchroOffFromThePanel()
{
    child<QCheckBox>(window.get(), "checkBox_13")->click();
    QCOMPARE(sharedState.synchro.load(), 1);
    QVERIFY(child<QPushButton>(window.get(), "pushButton_3")->isEnabled());

    sharedState.synchro.store(0);  // the held sync key
    runRefresh(*window);
    QVERIFY(!child<QCheckBox>(window.get(), "checkBox_13")->isChecked());
    QVERIFY(!child<QPushButton>(window.get(), "pushButton_3")->isEnabled());
    QVERIFY(!child<QProgressBar>(window.get(), "progressBar")->isEnabled());
    QCOMPARE(sharedState.synchro.load(), 0);
}

void WindowStatusRefreshTest::delayOutsideTheSpinBoxIsStoredAsItsBound()
{
    sharedState.delayTicks.store(1200);
    runRefresh(*window);
    QCOMPARE(child<QSpinBox>(window.get(), "spinBox")->value(), 999);
    QCOMPARE(child<QSlider>(window.get(), "horizontalSlider")->value(), 999);
    QCOMPARE(sharedState.delayTicks.load(), 999);

    sharedState.delayTicks.store(37);  // the delay-up key
    runRefresh(*window);
    QCOMPARE(child<QSpinBox>(window.get(), "spinBox")->value(), 37);
    QCOMPARE(sharedState.delayTicks.load(), 37);
}

void WindowStatusRefreshTest::miniLcdShowsTheRightCounter_data()
{
    QTest::addColumn<int>("randomEffect");
    QTest::addColumn<int>("shown");
    QTest::newRow("random effect on: its counter") << 1 << 42;
    QTest::newRow("random effect off: steps since Start") << 0 << 1234;
}

void WindowStatusRefreshTest::miniLcdShowsTheRightCounter()
{
    QFETCH(int, randomEffect);
    QFETCH(int, shown);
    sharedState.randomEffect.store(randomEffect);
    sharedState.randomEffectCounter.store(42);
    sharedState.stepCounter.store(1234);
    runRefresh(*window);
    QVERIFY2(mini().miniLcd, "no mini display counter");
    QCOMPARE(mini().miniLcd->intValue(), shown);
}

void WindowStatusRefreshTest::ledBarsShowTheOutputByte_data()
{
    QTest::addColumn<int>("outputByte");
    QTest::addColumn<QList<int>>("bars");
    QTest::newRow("0x05: first and third") << 0x05 << QList<int>{1, 0, 1, 0, 0, 0, 0, 0};
    QTest::newRow("0x80: last only") << 0x80 << QList<int>{0, 0, 0, 0, 0, 0, 0, 1};
    QTest::newRow("initial 1: first only") << 1 << QList<int>{1, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("0 (strobe dark phase)") << 0 << QList<int>{0, 0, 0, 0, 0, 0, 0, 0};
}

void WindowStatusRefreshTest::ledBarsShowTheOutputByte()
{
    QFETCH(int, outputByte);
    QFETCH(QList<int>, bars);
    sharedState.outputByte.store(outputByte);
    runRefresh(*window);
    QList<int> shown;
    for (LevelBar *bar : mini().ledBars)
        shown << bar->value();
    QCOMPARE(shown, bars);
}

void WindowStatusRefreshTest::stepFlashCountsDown_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("shown");
    QTest::newRow("5 (after a sync pulse)") << 5 << QList<int>{100, 80, 60, 40, 20, 0, 0};
    QTest::newRow("2 (a clock step)") << 2 << QList<int>{40, 20, 0, 0};
}

void WindowStatusRefreshTest::stepFlashCountsDown()
{
    QFETCH(int, start);
    QFETCH(QList<int>, shown);
    sharedState.stepFlash.store(start);
    QList<int> seen;
    for (int run = 0; run < shown.size(); ++run) {
        runRefresh(*window);
        seen << mini().flashBar->value();
    }
    QCOMPARE(seen, shown);
    QCOMPARE(sharedState.stepFlash.load(), 0);
}

void WindowStatusRefreshTest::syncFlashLightsTheSyncBar()
{
    sharedState.syncFlash.store(5);
    QList<int> seen;
    for (int run = 0; run < 7; ++run) {
        runRefresh(*window);
        seen << child<QProgressBar>(window.get(), "progressBar")->value();
    }
    QCOMPARE(seen, (QList<int>{1, 1, 1, 1, 1, 0, 0}));
    QCOMPARE(sharedState.syncFlash.load(), 0);
}

// The engine stores between the refresh's read and the binding's write-back.
// Each row hooks a signal that the widget emits after the refresh has read the
// variable and before the binding runs, and stores a newer value there.
void WindowStatusRefreshTest::writeBackKeepsANewerEngineStore_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("shown");       // what the widget shows before the refresh
    QTest::addColumn<int>("readValue");   // what the refresh reads
    QTest::addColumn<int>("engineStore"); // what the engine stores in between
    QTest::newRow("delay, value taken as is") << "spinBox" << 20 << 30 << 31;
    QTest::newRow("delay, value clamped") << "spinBox" << 20 << 1200 << 50;
    QTest::newRow("effect") << "comboBox" << 0 << 5 << 6;
    QTest::newRow("synchro switched off") << "checkBox_13" << 1 << 0 << 1;
    QTest::newRow("synchro switched on") << "checkBox_13" << 0 << 1 << 0;
}

void WindowStatusRefreshTest::writeBackKeepsANewerEngineStore()
{
    QFETCH(QString, widget);
    QFETCH(int, shown);
    QFETCH(int, readValue);
    QFETCH(int, engineStore);

    auto *spinBox = child<QSpinBox>(window.get(), "spinBox");
    auto *comboBox = child<QComboBox>(window.get(), "comboBox");
    auto *synchroBox = child<QCheckBox>(window.get(), "checkBox_13");
    SharedInt *variable = nullptr;
    QMetaObject::Connection hook;
    bool hookRan = false;

    if (widget == QLatin1String("spinBox")) {
        variable = &sharedState.delayTicks;
        spinBox->setValue(shown);
        // QSpinBox reports textChanged before valueChanged, the binding's signal.
        hook = connect(spinBox, &QSpinBox::textChanged, this, [&] {
            hookRan = true;
            sharedState.delayTicks.store(engineStore);
        });
    } else if (widget == QLatin1String("comboBox")) {
        variable = &sharedState.effectIndex;
        comboBox->setCurrentIndex(shown);
        // The combo box has no earlier signal: put the hook in front of the
        // window's by-name connection.
        QVERIFY(disconnect(comboBox, SIGNAL(currentIndexChanged(int)), window.get(),
                           SLOT(on_comboBox_currentIndexChanged(int))));
        hook = connect(comboBox, &QComboBox::currentIndexChanged, this, [&] {
            hookRan = true;
            sharedState.effectIndex.store(engineStore);
        });
        QVERIFY(connect(comboBox, SIGNAL(currentIndexChanged(int)), window.get(),
                        SLOT(on_comboBox_currentIndexChanged(int))));
    } else {
        variable = &sharedState.synchro;
        if (shown)
            synchroBox->click();
        // setChecked reports toggled before the refresh runs the box's binding.
        hook = connect(synchroBox, &QCheckBox::toggled, this, [&] {
            hookRan = true;
            sharedState.synchro.store(engineStore);
        });
    }

    variable->store(readValue);
    runRefresh(*window);
    disconnect(hook);

    QVERIFY2(hookRan, "the refresh did not change the widget, so nothing was raced");
    QCOMPARE(variable->load(), engineStore);
}

void WindowStatusRefreshTest::countdownKeepsARestartByTheEngine_data()
{
    QTest::addColumn<bool>("stepCountdown");
    QTest::addColumn<int>("readValue");
    QTest::newRow("step flash") << true << 2;
    QTest::newRow("sync flash") << false << 1;
}

void WindowStatusRefreshTest::countdownKeepsARestartByTheEngine()
{
    QFETCH(bool, stepCountdown);
    QFETCH(int, readValue);
    SharedInt &countdown = stepCountdown ? sharedState.stepFlash : sharedState.syncFlash;
    bool hookRan = false;
    // The bar is set from the value read, before the countdown is decremented.
    const auto restartFlash = [&] {
        hookRan = true;
        countdown.store(5);  // a new step or sync pulse restarts the flash
    };
    const auto hook = stepCountdown
        ? connect(mini().flashBar, &LevelBar::valueChanged, this, restartFlash)
        : connect(child<QProgressBar>(window.get(), "progressBar"), &QProgressBar::valueChanged, this, restartFlash);
    countdown.store(readValue);
    runRefresh(*window);
    disconnect(hook);
    QVERIFY2(hookRan, "the bar did not change, so nothing was raced");
    QCOMPARE(countdown.load(), 5);
}

namespace {

// Counts the paint events that a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

// The refresh runs 50 times a second: while nothing changes, it must not make
// the window paint (a widget repainted inside a group box repaints the group box
// behind it, the costliest part of the window to draw).
void WindowStatusRefreshTest::unchangedStatePaintsNothing()
{
    sharedState.randomEffect.store(1);
    sharedState.randomEffectCounter.store(42);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    runRefresh(*window);
    QCoreApplication::processEvents();

    PaintCounter outputGroup(child<QGroupBox>(window.get(), "groupBox"));
    PaintCounter delayGroup(child<QGroupBox>(window.get(), "groupBox_2"));
    PaintCounter effectGroup(child<QGroupBox>(window.get(), "groupBox_3"));
    PaintCounter randomGroup(child<QGroupBox>(window.get(), "groupBox_4"));
    PaintCounter counter(child<QLCDNumber>(window.get(), "lcdNumber"));
    PaintCounter miniDisplay(child<QToolBar>(window.get(), "mainToolBar"));
    for (int run = 0; run < 10; ++run) {
        runRefresh(*window);
        QCoreApplication::processEvents();
    }
    QCOMPARE(outputGroup.paints, 0);
    QCOMPARE(delayGroup.paints, 0);
    QCOMPARE(effectGroup.paints, 0);
    QCOMPARE(randomGroup.paints, 0);
    QCOMPARE(counter.paints, 0);
    QCOMPARE(miniDisplay.paints, 0);

    // A new count is drawn.
    sharedState.randomEffectCounter.store(41);
    runRefresh(*window);
    QCoreApplication::processEvents();
    QVERIFY(counter.paints > 0);
    QCOMPARE(child<QLCDNumber>(window.get(), "lcdNumber")->intValue(), 41);
}

// A step changes two of the eight lamps and the flash bar: those are drawn
// again, and nothing behind them (the toolbar).
void WindowStatusRefreshTest::stepPaintsOnlyTheChangedLamps()
{
    sharedState.randomEffect.store(1);  // the mini counter shows the random counter, which stays
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    runRefresh(*window);
    QCoreApplication::processEvents();

    PaintCounter toolbar(child<QToolBar>(window.get(), "mainToolBar"));
    PaintCounter flash(mini().flashBar);
    QList<std::shared_ptr<PaintCounter>> lamps;
    for (LevelBar *bar : mini().ledBars)
        lamps << std::make_shared<PaintCounter>(bar);

    sharedState.outputByte.store(0x02);  // from 0x01: lamp 0 off, lamp 1 on
    sharedState.stepFlash.store(2);
    runRefresh(*window);
    QCoreApplication::processEvents();

    QList<bool> painted;
    for (const auto &lamp : lamps)
        painted << (lamp->paints > 0);
    QCOMPARE(painted, (QList<bool>{true, true, false, false, false, false, false, false}));
    QVERIFY(flash.paints > 0);
    QCOMPARE(toolbar.paints, 0);
}

// Minimized, the window shows nothing new, yet the countdowns run on and the
// form's boxes still follow; restored, it shows where the show is now.
void WindowStatusRefreshTest::minimizedWindowOnlyCountsDown()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    runRefresh(*window);
    window->showMinimized();
    QTRY_VERIFY(window->isMinimized());
    QCoreApplication::processEvents();

    PaintCounter toolbar(child<QToolBar>(window.get(), "mainToolBar"));
    PaintCounter flash(mini().flashBar);
    PaintCounter secondLamp(mini().ledBars[1]);
    sharedState.stepCounter.store(77);
    sharedState.outputByte.store(0x06);  // from 0x01
    sharedState.stepFlash.store(5);
    sharedState.syncFlash.store(5);
    sharedState.direction.store(-1);
    runRefresh(*window);
    runRefresh(*window);
    QCoreApplication::processEvents();

    QCOMPARE(sharedState.stepFlash.load(), 3);
    QCOMPARE(sharedState.syncFlash.load(), 3);
    QCOMPARE(child<QCheckBox>(window.get(), "checkBox_9")->isChecked(), true);
    QCOMPARE(mini().miniLcd->intValue(), 0);
    QCOMPARE(mini().flashBar->value(), 0);
    QCOMPARE(mini().ledBars[0]->value(), 1);
    QCOMPARE(mini().ledBars[1]->value(), 0);
    QCOMPARE(child<QProgressBar>(window.get(), "progressBar")->value(), 0);
    QCOMPARE(toolbar.paints + flash.paints + secondLamp.paints, 0);

    window->showNormal();
    QTRY_VERIFY(!window->isMinimized());
    runRefresh(*window);
    QCOMPARE(mini().miniLcd->intValue(), 77);
    QCOMPARE(mini().flashBar->value(), 60);
    QCOMPARE(mini().ledBars[0]->value(), 0);
    QCOMPARE(mini().ledBars[1]->value(), 1);
    QCOMPARE(mini().ledBars[2]->value(), 1);
    QCOMPARE(child<QProgressBar>(window.get(), "progressBar")->value(), 1);
    QCOMPARE(sharedState.stepFlash.load(), 2);
}

// The refresh sets a widget only when its value differs from what it showed
// last. The operator changes a widget, the engine stores the old value back
// before the next refresh (a front-panel key): the widget must follow anyway.
void WindowStatusRefreshTest::operatorChangeUndoneByTheEngine_data()
{
    QTest::addColumn<QString>("widget");
    QTest::newRow("reverse") << "checkBox_9";
    QTest::newRow("random effect") << "checkBox_10";
    QTest::newRow("random delay") << "checkBox_11";
    QTest::newRow("synchro") << "checkBox_13";
    QTest::newRow("delay") << "spinBox";
    QTest::newRow("effect") << "comboBox";
}

void WindowStatusRefreshTest::operatorChangeUndoneByTheEngine()
{
    QFETCH(QString, widget);
    sharedState.randomEffect.store(1);  // random delay can be changed only then
    runRefresh(*window);

    // What the widget shows, as one comparable number, and what it showed
    // before the operator changed it.
    std::function<int()> shown;
    int before = 0;
    if (widget == QLatin1String("spinBox")) {
        auto *spinBox = child<QSpinBox>(window.get(), "spinBox");
        shown = [spinBox] { return spinBox->value(); };
        before = shown();
        spinBox->setValue(before + 8);  // as typed: the binding stores it
        QCOMPARE(sharedState.delayTicks.load(), before + 8);
        sharedState.delayTicks.store(before);
    } else if (widget == QLatin1String("comboBox")) {
        auto *comboBox = child<QComboBox>(window.get(), "comboBox");
        shown = [comboBox] { return comboBox->currentIndex(); };
        before = shown();
        comboBox->setCurrentIndex(before + 3);
        QCOMPARE(sharedState.effectIndex.load(), before + 3);
        sharedState.effectIndex.store(before);
    } else {
        auto *box = child<QCheckBox>(window.get(), qPrintable(widget));
        shown = [box] { return box->isChecked() ? 1 : 0; };
        before = shown();
        box->click();  // the binding stores the new state
        QCOMPARE(shown(), 1 - before);
        // The key that stores the state back (reverse key, long presses).
        if (widget == QLatin1String("checkBox_9"))
            sharedState.direction.store(before ? -1 : 1);
        else if (widget == QLatin1String("checkBox_10"))
            sharedState.randomEffect.store(before);
        else if (widget == QLatin1String("checkBox_11"))
            sharedState.randomDelay.store(before);
        else
            sharedState.synchro.store(before);
    }
    runRefresh(*window);
    QCOMPARE(shown(), before);
}

QTEST_MAIN(WindowStatusRefreshTest)
#include "tst_window_statusrefresh.moc"
