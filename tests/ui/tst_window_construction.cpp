// Building the window from stored settings: what the widgets show and what the
// shared state holds afterwards.
#include "windowtestsupport.h"

#include "engine/sharedstate.h"
#include "ui/mainwindow.h"
#include "ui/levelbar.h"

#include <QtWidgets>
#include <QTest>

namespace {

// The splitter state that an earlier run saved with the minimum-delay slider
// firstWidth pixels wide (the splitter is 161 pixels with a 1-pixel handle).
QByteArray splitterStateWithFirstWidth(int firstWidth)
{
    QSplitter splitter(Qt::Horizontal);
    splitter.setHandleWidth(1);
    splitter.addWidget(new QSlider(Qt::Horizontal));
    splitter.addWidget(new QSlider(Qt::Horizontal));
    splitter.setGeometry(0, 0, 161, 19);
    splitter.setSizes({firstWidth, 160 - firstWidth});
    return splitter.saveState();
}

// A window with a by-name slot that matches no signal: connectSlotsByName must
// complain about it, or the watch below proves nothing.
class WindowWithStraySlot : public QMainWindow
{
    Q_OBJECT
public:
    WindowWithStraySlot()
    {
        auto *action = new QAction(this);
        action->setObjectName(QStringLiteral("action"));
        QMetaObject::connectSlotsByName(this);
    }
private slots:
    void on_action_activated() {}
};

} // namespace

class WindowConstructionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void everySlotFindsItsSignal();
    void firstStartShowsTheInitialState();
    void outputBoxesFollowTheMask_data();
    void outputBoxesFollowTheMask();
    void storedControlsAreShown_data();
    void storedControlsAreShown();
    void widgetsClampStoredValues_data();
    void widgetsClampStoredValues();
    void randomDelayRangeFollowsTheSplit_data();
    void randomDelayRangeFollowsTheSplit();
    void miniDisplayStandsInTheToolbar();
    void storedHiddenMiniDisplayStaysHidden();
    void standardShortcuts();
    void tapKeyClashesWithNoOtherShortcut();
    void fixedSizeTextsAreNotCutOff_data();
    void fixedSizeTextsAreNotCutOff();

private:
    SettingsSandbox sandbox;
};

void WindowConstructionTest::initTestCase()
{
    QVERIFY2(sandbox.isValid(), "no temporary directory for the settings store");
}

void WindowConstructionTest::init()
{
    sharedState.reset();
    sandbox.clear();
}

void WindowConstructionTest::everySlotFindsItsSignal()
{
    {
        SlotConnectionWarnings watch;
        WindowWithStraySlot stray;
        QVERIFY2(!watch.messages().isEmpty(), "the warning watch missed a slot without a signal");
    }
    QStringList warnings;
    auto window = buildWindow(&warnings);
    QCOMPARE(warnings, QStringList());
}

void WindowConstructionTest::firstStartShowsTheInitialState()
{
    auto window = buildWindow();
    QCOMPARE(window->size(), QSize(460, 430));
    QVERIFY(child<QAction>(window.get(), "action_8")->isChecked());
    QVERIFY(child<QAction>(window.get(), "action_9")->isChecked());
    QCOMPARE(child<QSpinBox>(window.get(), "spinBox")->value(), 22);
    QCOMPARE(child<QSlider>(window.get(), "horizontalSlider")->value(), 22);
    QCOMPARE(child<QComboBox>(window.get(), "comboBox")->currentIndex(), 0);
    QCOMPARE(child<QSpinBox>(window.get(), "spinBox_2")->value(), 10);
    QCOMPARE(child<QPushButton>(window.get(), "pushButton")->text(), QStringLiteral("Стоп"));

    QCOMPARE(sharedState.delayTicks.load(), 22);
    QCOMPARE(sharedState.effectIndex.load(), 0);
    QCOMPARE(sharedState.direction.load(), 1);
    QCOMPARE(sharedState.outMask.load(), 255);
    QCOMPARE(sharedState.strobeDelayMs.load(), 10);
    QCOMPARE(sharedState.running.load(), 1);
    QCOMPARE(sharedState.clockGenerator.load(), 1);
    QCOMPARE(sharedState.minRandomDelay.load(), 0);
    QCOMPARE(sharedState.maxRandomDelay.load(), 999);
    // With no stored split the range comes from whatever width the splitter
    // gave the first slider; the two ranges still meet at one boundary.
    auto *minSlider = child<QSlider>(window.get(), "horizontalSlider_2");
    auto *maxSlider = child<QSlider>(window.get(), "horizontalSlider_3");
    QCOMPARE(maxSlider->minimum(), minSlider->maximum());
    QCOMPARE(child<QLabel>(window.get(), "label_2")->text(),
             QStringLiteral("0-%1").arg(sharedState.maxRandomDelay.load()));
    QVERIFY2(QFileInfo(sandbox.settingsFile()).size() == 0, "loading must not create or fill the store");
}

void WindowConstructionTest::outputBoxesFollowTheMask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QList<bool>>("checked");
    QTest::newRow("255") << 255 << QList<bool>{true, true, true, true, true, true, true, true};
    QTest::newRow("0") << 0 << QList<bool>{false, false, false, false, false, false, false, false};
    QTest::newRow("90: bits 1 3 4 6") << 90 << QList<bool>{false, true, false, true, true, false, true, false};
}

void WindowConstructionTest::outputBoxesFollowTheMask()
{
    QFETCH(int, mask);
    QFETCH(QList<bool>, checked);
    sandbox.store({{"Maska Out Pin", mask}});
    auto window = buildWindow();
    const char *const names[] = {"checkBox",   "checkBox_2", "checkBox_3", "checkBox_4",
                                 "checkBox_5", "checkBox_6", "checkBox_7", "checkBox_8"};
    QList<bool> shown;
    for (const char *name : names)
        shown << child<QCheckBox>(window.get(), name)->isChecked();
    QCOMPARE(shown, checked);
    QCOMPARE(sharedState.outMask.load(), mask);
}

void WindowConstructionTest::storedControlsAreShown_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("shown");
    QTest::newRow("direction +1") << QVariantMap{{"Revers", 1}} << "checkBox_9" << QByteArray("checked") << QVariant(false);
    QTest::newRow("direction -1") << QVariantMap{{"Revers", -1}} << "checkBox_9" << QByteArray("checked") << QVariant(true);
    QTest::newRow("running 0") << QVariantMap{{"Start", 0}} << "pushButton" << QByteArray("text") << QVariant("Пуск");
    QTest::newRow("running 1") << QVariantMap{{"Start", 1}} << "pushButton" << QByteArray("text") << QVariant("Стоп");
    QTest::newRow("random effect 0: group off") << QVariantMap{{"Random Effect", 0}} << "groupBox_4"
                                                << QByteArray("enabled") << QVariant(false);
    QTest::newRow("random effect 1: group on") << QVariantMap{{"Random Effect", 1}} << "groupBox_4"
                                               << QByteArray("enabled") << QVariant(true);
    QTest::newRow("random effect 1: box") << QVariantMap{{"Random Effect", 1}} << "checkBox_10"
                                          << QByteArray("checked") << QVariant(true);
    QTest::newRow("synchro 0: tick button off") << QVariantMap{{"Synchro", 0}} << "pushButton_3"
                                                << QByteArray("enabled") << QVariant(false);
    QTest::newRow("synchro 0: sync bar off") << QVariantMap{{"Synchro", 0}} << "progressBar"
                                             << QByteArray("enabled") << QVariant(false);
    QTest::newRow("synchro 1: tick button on") << QVariantMap{{"Synchro", 1}} << "pushButton_3"
                                               << QByteArray("enabled") << QVariant(true);
    QTest::newRow("synchro 1: box") << QVariantMap{{"Synchro", 1}} << "checkBox_13" << QByteArray("checked")
                                    << QVariant(true);
    QTest::newRow("stroboscope 1") << QVariantMap{{"Stroboskop", 1}} << "checkBox_12" << QByteArray("checked")
                                   << QVariant(true);
    QTest::newRow("clock generator 0") << QVariantMap{{"Takting Generator", 0}} << "checkBox_14"
                                       << QByteArray("checked") << QVariant(false);
    QTest::newRow("random delay 1") << QVariantMap{{"Random Delay", 1}} << "checkBox_11" << QByteArray("checked")
                                    << QVariant(true);
    QTest::newRow("effect 7") << QVariantMap{{"Effect", 7}} << "comboBox" << QByteArray("currentIndex") << QVariant(7);
    QTest::newRow("delay 300") << QVariantMap{{"Delay", 300}} << "horizontalSlider" << QByteArray("value")
                               << QVariant(300);
}

void WindowConstructionTest::storedControlsAreShown()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QString, widget);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, shown);
    sandbox.store(stored);
    auto window = buildWindow();
    QCOMPARE(child<QWidget>(window.get(), widget.toLatin1())->property(property.constData()), shown);
}

void WindowConstructionTest::widgetsClampStoredValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("held");
    QTest::newRow("delay 1000") << "Delay" << 1000 << "spinBox" << 999 << 999;
    QTest::newRow("delay 1000, slider") << "Delay" << 1000 << "horizontalSlider" << 999 << 999;
    QTest::newRow("delay 20 (the form's own)") << "Delay" << 20 << "spinBox" << 20 << 20;
    QTest::newRow("on-time 600") << "Delay Stroboskop" << 600 << "spinBox_2" << 500 << 500;
    // The spin box already stands at 10 and would report no change: the load
    // itself brings the on-time to 10, so the engine plays what the box shows.
    QTest::newRow("on-time 5") << "Delay Stroboskop" << 5 << "spinBox_2" << 10 << 10;
}

void WindowConstructionTest::widgetsClampStoredValues()
{
    QFETCH(QString, key);
    QFETCH(int, stored);
    QFETCH(QString, widget);
    QFETCH(int, shown);
    QFETCH(int, held);
    sandbox.store({{key, stored}});
    auto window = buildWindow();
    QCOMPARE(child<QWidget>(window.get(), widget.toLatin1())->property("value").toInt(), shown);
    const int variable = key == QLatin1String("Delay") ? sharedState.delayTicks.load()
                                                       : sharedState.strobeDelayMs.load();
    QCOMPARE(variable, held);
}

void WindowConstructionTest::randomDelayRangeFollowsTheSplit_data()
{
    QTest::addColumn<int>("storedMin");
    QTest::addColumn<int>("storedMax");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("label");
    QTest::newRow("both inside") << 100 << 700 << 100 << 700 << "100-700";
    QTest::newRow("minimum above the split") << 600 << 700 << 499 << 700 << "499-700";
    QTest::newRow("maximum below the split") << 100 << 300 << 100 << 499 << "100-499";
    QTest::newRow("full range") << 0 << 999 << 0 << 999 << "0-999";
    // A reversed pair is swapped on load (300..600) before the split applies.
    QTest::newRow("reversed pair") << 600 << 300 << 300 << 600 << "300-600";
}

void WindowConstructionTest::randomDelayRangeFollowsTheSplit()
{
    QFETCH(int, storedMin);
    QFETCH(int, storedMax);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, label);
    sandbox.store({{"Minimum Random Delay", storedMin},
                   {"Maximum Random Delay", storedMax},
                   {"State Splitter pos range del", splitterStateWithFirstWidth(80)}});
    auto window = buildWindow();
    auto *minSlider = child<QSlider>(window.get(), "horizontalSlider_2");
    auto *maxSlider = child<QSlider>(window.get(), "horizontalSlider_3");
    QCOMPARE(minSlider->width(), 80);
    QCOMPARE(minSlider->minimum(), 0);
    QCOMPARE(minSlider->maximum(), 499);
    QCOMPARE(maxSlider->minimum(), 499);
    QCOMPARE(maxSlider->maximum(), 999);
    QCOMPARE(minSlider->value(), min);
    QCOMPARE(maxSlider->value(), max);
    QCOMPARE(sharedState.minRandomDelay.load(), min);
    QCOMPARE(sharedState.maxRandomDelay.load(), max);
    QCOMPARE(child<QLabel>(window.get(), "label_2")->text(), label);
}

void WindowConstructionTest::miniDisplayStandsInTheToolbar()
{
    auto window = buildWindow();
    auto *toolbar = child<QToolBar>(window.get(), "mainToolBar");
    QCOMPARE(toolbar->windowTitle(), QStringLiteral("Минидисплей"));

    const QList<QAction *> actions = toolbar->actions();
    QCOMPARE(actions.size(), 12);
    auto *lcd = qobject_cast<QLCDNumber *>(toolbar->widgetForAction(actions.at(0)));
    QVERIFY2(lcd, "the counter display comes first");
    QCOMPARE(lcd->minimumSize(), QSize(130, 50));
    QCOMPARE(lcd->segmentStyle(), QLCDNumber::Flat);
    QCOMPARE(lcd->frameStyle(), int(QFrame::Panel));
    QVERIFY(actions.at(1)->isSeparator());
    auto *flash = qobject_cast<LevelBar *>(toolbar->widgetForAction(actions.at(2)));
    QVERIFY2(flash, "the flash bar comes after the first separator");
    QCOMPARE(flash->maximum(), 100);
    QVERIFY(actions.at(3)->isSeparator());
    for (int bit = 0; bit < 8; ++bit) {
        auto *bar = qobject_cast<LevelBar *>(toolbar->widgetForAction(actions.at(4 + bit)));
        QVERIFY2(bar, qPrintable(QStringLiteral("no bar for bit %1").arg(bit)));
        QCOMPARE(bar, MiniDisplayWidgets(window.get()).ledBars[bit]);
        QCOMPARE(bar->maximum(), 1);
        QCOMPARE(bar->width(), 20);
    }
}

void WindowConstructionTest::storedHiddenMiniDisplayStaysHidden()
{
    sandbox.store({{"Enable Toolbar", false}});
    auto window = buildWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(!child<QAction>(window.get(), "action_9")->isChecked());
    QVERIFY(!child<QToolBar>(window.get(), "mainToolBar")->isVisible());
}

void WindowConstructionTest::standardShortcuts()
{
    auto window = buildWindow();
    const QList<QKeySequence> close = QKeySequence::keyBindings(QKeySequence::Close);
    const QList<QKeySequence> save = QKeySequence::keyBindings(QKeySequence::Save);
    QVERIFY2(!close.isEmpty() && !save.isEmpty(), "the platform has no standard Close/Save keys");
    QCOMPARE(child<QAction>(window.get(), "action_2")->shortcuts(), close);
    QCOMPARE(child<QAction>(window.get(), "action_6")->shortcuts(), save);
}

// T taps the beat (sound sync from Link or taps); no other action of the
// window may claim it, nor any key twice.
void WindowConstructionTest::tapKeyClashesWithNoOtherShortcut()
{
    auto window = buildWindow();
    QCOMPARE(child<QAction>(window.get(), "soundSyncTapAction")->shortcut(), QKeySequence(Qt::Key_T));
    QMap<QKeySequence, QStringList> claims;
    for (const QAction *action : window->findChildren<QAction *>()) {
        for (const QKeySequence &key : action->shortcuts())
            claims[key] << action->objectName();
    }
    QStringList clashes;
    for (auto it = claims.cbegin(); it != claims.cend(); ++it) {
        if (it.value().size() > 1)
            clashes << it.key().toString() + QLatin1String(": ") + it.value().join(QLatin1String(", "));
    }
    QCOMPARE(clashes, QStringList());
}

// The check boxes and labels of the form have fixed pixel widths; the window
// must pick a font in which their texts fit, whatever the platform's default.
void WindowConstructionTest::fixedSizeTextsAreNotCutOff_data()
{
    QTest::addColumn<QString>("objectName");
    for (const char *name : {"checkBox_9", "checkBox_10", "checkBox_11", "checkBox_12", "checkBox_13",
                             "checkBox_14", "label", "label_2"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void WindowConstructionTest::fixedSizeTextsAreNotCutOff()
{
    QFETCH(QString, objectName);
    auto window = buildWindow();
    const QWidget *widget = window->findChild<QWidget *>(objectName);
    QVERIFY2(widget, qPrintable(objectName));
    QVERIFY2(widget->sizeHint().width() <= widget->width(),
             qPrintable(QStringLiteral("%1 needs %2 px, has %3 px")
                            .arg(objectName).arg(widget->sizeHint().width()).arg(widget->width())));
    QVERIFY(window->findChild<QWidget *>(QStringLiteral("centralWidget"))->font().pointSizeF() >= 6.0);
}

QTEST_MAIN(WindowConstructionTest)
#include "tst_window_construction.moc"
