// Soak of the control window and the engine together, in one process as in
// the program: the real MainWindow (offscreen) and a real LptPort running the
// engine thread on a simulated port through the built driver library. For the
// soak's duration the test clicks and turns random controls of the window
// with QTest (every check box and push button, the spin boxes, the effect
// list, the sliders, the menu entries without a modal box: save, auto-save,
// mini display, port, language, effect editor) while random front-panel keys
// are held on the status lines. Never the driver installer, About or Exit.
// Shows: the engine keeps ticking throughout; every few seconds, once the
// window is set to play (Start, clock generator on, random effect off, short
// delay), it steps again; the process's resident memory does not grow after
// the warm-up.

#include "engine/sharedstate.h"
#include "engine/lptport.h"
#include "tests/soak/soakwatch.h"
#include "tests/ui/windowtestsupport.h"
#include "ui/mainwindow.h"

#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTest>

#include <unistd.h>

namespace {

constexpr int checkpointIntervalMs = 5000;
constexpr int stepsAtCheckpoint = 3;
// The countdown under way when the window is set to play may still hold the
// longest delay that the delay box sets (999 ticks): the short delay takes
// over at the next step.
constexpr int checkpointTimeoutMs = (999 + 1) * 10 + 3000;
constexpr double longestTickGapMs = 1000;

const char *const checkBoxes[] = {"checkBox",   "checkBox_2",  "checkBox_3",  "checkBox_4",  "checkBox_5",
                                  "checkBox_6", "checkBox_7",  "checkBox_8",  "checkBox_9",  "checkBox_10",
                                  "checkBox_11", "checkBox_12", "checkBox_13", "checkBox_14"};
const char *const pushButtons[] = {"pushButton", "pushButton_2", "pushButton_3"};
const char *const spinBoxes[] = {"spinBox", "spinBox_2"};
const char *const sliders[] = {"horizontalSlider", "horizontalSlider_2", "horizontalSlider_3"};
const Qt::Key stepKeys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Left, Qt::Key_Right};
// Menu entries that open no modal box and do not close the window.
const char *const safeActions[] = {"action_6", "action_8", "action_9", "action_5", "action_13", "action_14"};

template<typename T, std::size_t N>
T pick(QRandomGenerator &random, const T (&choices)[N])
{
    return choices[random.bounded(int(N))];
}

} // namespace

class SoakWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playsOnUnderRandomWindowActionsAndKeys();

private:
    void randomWindowAction(QRandomGenerator &random);
    void setToPlay();
    void watchPort();

    SettingsSandbox sandbox;
    QTemporaryDir portDir;
    std::unique_ptr<dlportio::SimPort> port;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<LptPort> worker;
    std::uint64_t cursor = 0;
    PortActivity activity;
};

void SoakWindowTest::initTestCase()
{
    QVERIFY(sandbox.isValid());
    QVERIFY(portDir.isValid());
    sandbox.store({{QStringLiteral("Delay"), 3}});
    const QString portFile = portDir.filePath(QStringLiteral("port.sim"));
    auto opened = dlportio::SimPort::open(portFile.toStdString());
    QVERIFY2(opened.port, opened.error.c_str());
    port = std::move(opened.port);
    qputenv("DLPORTIO_PORT", (QStringLiteral("sim:") + portFile).toLocal8Bit());

    // The same order as the program's start: window first, then the worker.
    window = buildWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    worker = std::make_unique<LptPort>(QStringList{QStringLiteral(LUMORA_BIN_DIR)});
    QVERIFY2(worker->libraryStatus() == PortLibraryStatus::Ready, qPrintable(worker->libraryError()));
    cursor = port->writeCount();
    worker->clickStart();
}

void SoakWindowTest::randomWindowAction(QRandomGenerator &random)
{
    QWidget *w = window.get();
    switch (random.bounded(6)) {
    case 0:
    case 1:
        QTest::mouseClick(child<QCheckBox>(w, pick(random, checkBoxes)), Qt::LeftButton);
        break;
    case 2:
        QTest::mouseClick(child<QPushButton>(w, pick(random, pushButtons)), Qt::LeftButton);
        break;
    case 3:
        QTest::keyClick(child<QSpinBox>(w, pick(random, spinBoxes)), pick(random, stepKeys));
        break;
    case 4:
        if (random.bounded(2))
            QTest::keyClick(child<QComboBox>(w, "comboBox"), random.bounded(2) ? Qt::Key_Down : Qt::Key_Up);
        else
            QTest::keyClick(child<QAbstractSlider>(w, pick(random, sliders)), pick(random, stepKeys));
        break;
    case 5:
        child<QAction>(w, pick(random, safeActions))->trigger();
        break;
    }
}

// What the operator does to get the show going again, through the window.
void SoakWindowTest::setToPlay()
{
    QWidget *w = window.get();
    port->setStatus(dlportio::statusNoKey);
    auto *startStop = child<QPushButton>(w, "pushButton");
    if (startStop->text() == QStringLiteral("Пуск"))
        QTest::mouseClick(startStop, Qt::LeftButton);
    auto *clock = child<QCheckBox>(w, "checkBox_14");
    if (!clock->isChecked())
        QTest::mouseClick(clock, Qt::LeftButton);
    auto *randomEffect = child<QCheckBox>(w, "checkBox_10");
    if (randomEffect->isChecked())
        QTest::mouseClick(randomEffect, Qt::LeftButton);
    child<QSpinBox>(w, "spinBox")->setValue(2);
}

void SoakWindowTest::watchPort()
{
    activity.take(port->readWrites(cursor));
    activity.extendTo(dlportio::monotonicNowNs());
}

void SoakWindowTest::playsOnUnderRandomWindowActionsAndKeys()
{
    const int seconds = soakSeconds();
    QRandomGenerator random = soakRandom("random window actions and key presses", seconds);
    MemoryTrend memory(getpid(), soakWarmUpMs(seconds));
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 nextCheckpointMs = checkpointIntervalMs;
    int actions = 0;
    int checkpoints = 0;
    while (elapsed.elapsed() < seconds * 1000LL) {
        randomWindowAction(random);
        ++actions;
        if (random.bounded(4) == 0)
            port->setStatus(random.bounded(3) ? dlportio::statusNoKey : randomKeyStatus(random));
        QTest::qWait(5 + random.bounded(50));
        watchPort();

        if (elapsed.elapsed() >= nextCheckpointMs) {
            setToPlay();
            QTest::qWait(50);  // the countdown may still run out an old long delay
            watchPort();
            const std::uint64_t stepsBefore = activity.dataWrites();
            QVERIFY2(QTest::qWaitFor([&] {
                         watchPort();
                         return activity.dataWrites() >= stepsBefore + stepsAtCheckpoint;
                     }, checkpointTimeoutMs),
                     qPrintable(QStringLiteral("checkpoint %1: no steps within %2 ms of setting the window to play")
                                    .arg(checkpoints)
                                    .arg(checkpointTimeoutMs)));
            ++checkpoints;
            nextCheckpointMs = elapsed.elapsed() + checkpointIntervalMs;
        }
        memory.poll(elapsed.elapsed());
    }
    port->setStatus(dlportio::statusNoKey);
    worker->stop();
    window->close();
    qInfo("%d window actions, %d checkpoints; %llu data writes; longest silence between ticks %.1f ms", actions,
          checkpoints, static_cast<unsigned long long>(activity.dataWrites()), activity.longestTickGapMs());
    qInfo("memory: %s", qPrintable(memory.summary()));

    QCOMPARE(activity.lostWrites(), std::uint64_t(0));
    QVERIFY2(activity.longestTickGapMs() < longestTickGapMs, "the engine stopped ticking for a while");
    QVERIFY2(memory.growthKb() <= allowedRssGrowthKb(), qPrintable(memory.summary()));
}

QTEST_MAIN(SoakWindowTest)
#include "tst_soak_window.moc"
