// Loading and saving the settings: the eighteen keys, their types, the range
// guards on load, auto-save on close, the auto-save choice kept when it is
// made, and a save that fails.
#include "windowtestsupport.h"

#include "engine/sharedstate.h"
#include "settings/rangeguards.h"
#include "settings/settingskeys.h"
#include "ui/mainwindow.h"
#include "tests/support/savedkeys.h"

#include <QtWidgets>
#include <QTest>

namespace {

SharedInt &variableForKey(const QString &key)
{
    for (const IntegerSetting &setting : integerSettings) {
        if (key == QLatin1String(setting.key))
            return sharedState.*setting.variable;
    }
    qFatal("no stored integer named %s", qPrintable(key));
}

// The fourteen integers as a map from key to value.
QVariantMap storedIntegers()
{
    QVariantMap values;
    for (const IntegerSetting &setting : integerSettings)
        values.insert(QLatin1String(setting.key), (sharedState.*setting.variable).load());
    return values;
}

} // namespace

class WindowSettingsStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void rangeGuards_data();
    void rangeGuards();
    void wrongTypeLoadsAsZeroThenInRange_data();
    void wrongTypeLoadsAsZeroThenInRange();
    void saveAndRestartRestoresEveryKey();
    void keysAreWrittenWithTheirTypes();
    void closeSavesOnlyWithAutoSave_data();
    void closeSavesOnlyWithAutoSave();
    void autoSaveChoiceIsStoredWhenMade_data();
    void autoSaveChoiceIsStoredWhenMade();
    void failedSaveIsShownInTheStatusBar();

private:
    SettingsSandbox sandbox;
};

void WindowSettingsStoreTest::initTestCase()
{
    QVERIFY2(sandbox.isValid(), "no temporary directory for the settings store");
}

void WindowSettingsStoreTest::init()
{
    sharedState.reset();
    sandbox.clear();
}

void WindowSettingsStoreTest::rangeGuards_data()
{
    QTest::addColumn<QVariantMap>("loaded");
    QTest::addColumn<QVariantMap>("expected");
    QTest::newRow("values the program writes stay") << QVariantMap{{"Effect", 18}, {"Revers", -1}, {"Delay", 0}}
                                                    << QVariantMap{{"Effect", 18}, {"Revers", -1}, {"Delay", 0}};
    QTest::newRow("effect 19") << QVariantMap{{"Effect", 19}} << QVariantMap{{"Effect", 0}};
    QTest::newRow("effect -1") << QVariantMap{{"Effect", -1}} << QVariantMap{{"Effect", 0}};
    QTest::newRow("direction -7") << QVariantMap{{"Revers", -7}} << QVariantMap{{"Revers", -1}};
    QTest::newRow("direction 0") << QVariantMap{{"Revers", 0}} << QVariantMap{{"Revers", 1}};
    QTest::newRow("direction 5") << QVariantMap{{"Revers", 5}} << QVariantMap{{"Revers", 1}};
    QTest::newRow("negative delay") << QVariantMap{{"Delay", -3}} << QVariantMap{{"Delay", 0}};
    QTest::newRow("negative random bounds")
        << QVariantMap{{"Minimum Random Delay", -5}, {"Maximum Random Delay", -1}}
        << QVariantMap{{"Minimum Random Delay", 0}, {"Maximum Random Delay", 0}};
    QTest::newRow("bounds the wrong way round")
        << QVariantMap{{"Minimum Random Delay", 700}, {"Maximum Random Delay", 200}}
        << QVariantMap{{"Minimum Random Delay", 200}, {"Maximum Random Delay", 700}};
    QTest::newRow("negative minimum above a negative maximum")
        << QVariantMap{{"Minimum Random Delay", 30}, {"Maximum Random Delay", -4}}
        << QVariantMap{{"Minimum Random Delay", 0}, {"Maximum Random Delay", 30}};
    QTest::newRow("negative on-time") << QVariantMap{{"Delay Stroboskop", -1}} << QVariantMap{{"Delay Stroboskop", 10}};
    // The on-time box's least value is 10: shorter on-times are raised to it.
    QTest::newRow("on-time 0") << QVariantMap{{"Delay Stroboskop", 0}} << QVariantMap{{"Delay Stroboskop", 10}};
    QTest::newRow("on-time 9") << QVariantMap{{"Delay Stroboskop", 9}} << QVariantMap{{"Delay Stroboskop", 10}};
    QTest::newRow("on-time 10 stays") << QVariantMap{{"Delay Stroboskop", 10}} << QVariantMap{{"Delay Stroboskop", 10}};
    QTest::newRow("switches other than 0/1")
        << QVariantMap{{"Start", 2}, {"Takting Generator", -1}, {"Random Delay", 7}, {"Random Effect", 100},
                       {"Stroboskop", -3}, {"Synchro", 0}}
        << QVariantMap{{"Start", 1}, {"Takting Generator", 1}, {"Random Delay", 1}, {"Random Effect", 1},
                       {"Stroboskop", 1}, {"Synchro", 0}};
    QTest::newRow("mask above 8 bits") << QVariantMap{{"Maska Out Pin", 0x3A5}} << QVariantMap{{"Maska Out Pin", 0xA5}};
    QTest::newRow("negative mask") << QVariantMap{{"Maska Out Pin", -2}} << QVariantMap{{"Maska Out Pin", 0xFE}};
    QTest::newRow("negative counter") << QVariantMap{{"Random Effect Counter", -9}}
                                      << QVariantMap{{"Random Effect Counter", 0}};
}

void WindowSettingsStoreTest::rangeGuards()
{
    QFETCH(QVariantMap, loaded);
    QFETCH(QVariantMap, expected);
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it)
        variableForKey(it.key()).store(it.value().toInt());
    bringStoredSettingsIntoRange(sharedState);
    QVariantMap held;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        held.insert(it.key(), variableForKey(it.key()).load());
    QCOMPARE(held, expected);
}

void WindowSettingsStoreTest::wrongTypeLoadsAsZeroThenInRange_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("held");
    QTest::newRow("effect") << "Effect" << 0;
    QTest::newRow("delay") << "Delay" << 0;
    QTest::newRow("direction: 0 -> +1") << "Revers" << 1;
    QTest::newRow("mask") << "Maska Out Pin" << 0;
    QTest::newRow("start") << "Start" << 0;
    QTest::newRow("on-time: 0 -> 10") << "Delay Stroboskop" << 10;
}

void WindowSettingsStoreTest::wrongTypeLoadsAsZeroThenInRange()
{
    QFETCH(QString, key);
    QFETCH(int, held);
    sandbox.store({{key, QStringLiteral("abc")}});
    auto window = buildWindow();
    QCOMPARE(variableForKey(key).load(), held);
}

void WindowSettingsStoreTest::saveAndRestartRestoresEveryKey()
{
    const QByteArray firstSplit = [&] {
        const QVariantMap chosen{{"Effect", 9},
                                 {"Delay", 140},
                                 {"Random Delay", 1},
                                 {"Revers", -1},
                                 {"Random Effect", 1},
                                 {"Maska Out Pin", 0},
                                 {"Random Effect Counter", 17},
                                 {"Stroboskop", 1},
                                 {"Delay Stroboskop", 120},
                                 {"Start", 0},
                                 {"Synchro", 1},
                                 {"Takting Generator", 0},
                                 {"Minimum Random Delay", 50},
                                 {"Maximum Random Delay", 900}};
        auto window = buildWindow();
        for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
            variableForKey(it.key()).store(it.value().toInt());
        window->resize(520, 470);
        child<QSplitter>(window.get(), "splitter")->setSizes({120, 40});
        child<QAction>(window.get(), "action_8")->setChecked(false);
        child<QAction>(window.get(), "action_9")->setChecked(false);
        child<QAction>(window.get(), "action_6")->trigger();  // Save settings
        return child<QSplitter>(window.get(), "splitter")->saveState();
    }();
    const QVariantMap saved = storedIntegers();

    QCOMPARE(sandbox.storedValues().size(), savedSettingsKeyCount);
    sharedState.reset();
    auto window = buildWindow();
    QCOMPARE(storedIntegers(), saved);
    QCOMPARE(window->size(), QSize(520, 470));
    QCOMPARE(child<QSplitter>(window.get(), "splitter")->saveState(), firstSplit);
    QCOMPARE(child<QSlider>(window.get(), "horizontalSlider_2")->width(), 120);
    QVERIFY(!child<QAction>(window.get(), "action_8")->isChecked());
    QVERIFY(!child<QAction>(window.get(), "action_9")->isChecked());
    QCOMPARE(child<QPushButton>(window.get(), "pushButton")->text(), QStringLiteral("Пуск"));
    QVERIFY(child<QCheckBox>(window.get(), "checkBox_9")->isChecked());
    QVERIFY(!child<QCheckBox>(window.get(), "checkBox_8")->isChecked());
}

void WindowSettingsStoreTest::keysAreWrittenWithTheirTypes()
{
    sharedState.direction.store(-1);
    auto window = buildWindow();
    child<QAction>(window.get(), "action_6")->trigger();

    const QString byteArray = QStringLiteral("@ByteArray(");
    QVERIFY2(sandbox.rawValue(QStringLiteral("Geometry")).startsWith(byteArray), "Geometry is not a byte array");
    QVERIFY2(sandbox.rawValue(QStringLiteral("State Splitter pos range del")).startsWith(byteArray),
             "the splitter state is not a byte array");
    QCOMPARE(sandbox.rawValue(QStringLiteral("Auto Save Settings")), QStringLiteral("true"));
    QCOMPARE(sandbox.rawValue(QStringLiteral("Enable Toolbar")), QStringLiteral("true"));
    // The six switches are integers 0/1, never booleans.
    QCOMPARE(sandbox.rawValue(QStringLiteral("Start")), QStringLiteral("1"));
    QCOMPARE(sandbox.rawValue(QStringLiteral("Takting Generator")), QStringLiteral("1"));
    QCOMPARE(sandbox.rawValue(QStringLiteral("Stroboskop")), QStringLiteral("0"));
    QCOMPARE(sandbox.rawValue(QStringLiteral("Revers")), QStringLiteral("-1"));
    QCOMPARE(sandbox.rawValue(QStringLiteral("Maska Out Pin")), QStringLiteral("255"));
    QCOMPARE(sandbox.rawValue(QStringLiteral("Delay")), QStringLiteral("22"));
    QCOMPARE(sandbox.rawValue(QStringLiteral("Maximum Random Delay")), QStringLiteral("999"));
}

void WindowSettingsStoreTest::closeSavesOnlyWithAutoSave_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<bool>("throughExit");
    QTest::newRow("auto-save on, title bar") << true << false;
    QTest::newRow("auto-save on, Exit") << true << true;
    QTest::newRow("auto-save off, title bar") << false << false;
    QTest::newRow("auto-save off, Exit") << false << true;
}

void WindowSettingsStoreTest::closeSavesOnlyWithAutoSave()
{
    QFETCH(bool, autoSave);
    QFETCH(bool, throughExit);
    sandbox.store({{"Auto Save Settings", true}, {"Delay", 50}});
    auto window = buildWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *autoSaveEntry = child<QAction>(window.get(), "action_8");
    if (autoSaveEntry->isChecked() != autoSave)
        autoSaveEntry->trigger();  // the operator's click
    child<QSpinBox>(window.get(), "spinBox")->setValue(75);

    if (throughExit)
        child<QAction>(window.get(), "action_2")->trigger();
    else
        QVERIFY(window->close());
    QVERIFY(!window->isVisible());

    const QVariantMap stored = sandbox.storedValues();
    if (autoSave) {
        QCOMPARE(stored.size(), savedSettingsKeyCount);
        QCOMPARE(stored.value("Delay").toInt(), 75);
    } else {
        // Only the operator's choice of the option, stored when it was made.
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.value("Delay").toInt(), 50);
        QCOMPARE(stored.value("Auto Save Settings").toBool(), false);
    }
}

void WindowSettingsStoreTest::autoSaveChoiceIsStoredWhenMade_data()
{
    QTest::addColumn<bool>("choice");
    QTest::newRow("turned off") << false;
    QTest::newRow("turned on") << true;
}

// The click stores the option alone, at once; the next start comes up with it.
void WindowSettingsStoreTest::autoSaveChoiceIsStoredWhenMade()
{
    QFETCH(bool, choice);
    sandbox.store({{"Auto Save Settings", !choice}, {"Delay", 50}});
    {
        auto window = buildWindow();
        auto *autoSaveEntry = child<QAction>(window.get(), "action_8");
        QCOMPARE(autoSaveEntry->isChecked(), !choice);
        child<QSpinBox>(window.get(), "spinBox")->setValue(75);
        autoSaveEntry->trigger();
        QCOMPARE(autoSaveEntry->isChecked(), choice);
        const QVariantMap stored = sandbox.storedValues();
        QCOMPARE(stored.value("Auto Save Settings").toBool(), choice);
        QCOMPARE(stored.value("Delay").toInt(), 50);
        QCOMPARE(stored.size(), 2);
    }
    sharedState.reset();
    auto next = buildWindow();
    QCOMPARE(child<QAction>(next.get(), "action_8")->isChecked(), choice);
}

void WindowSettingsStoreTest::failedSaveIsShownInTheStatusBar()
{
    // A directory where the settings file belongs: no save can succeed, even as root.
    QFile::remove(sandbox.settingsFile());
    QVERIFY(QDir().mkpath(sandbox.settingsFile()));
    auto window = buildWindow();
    auto *statusBar = child<QStatusBar>(window.get(), "statusBar");
    QCOMPARE(statusBar->currentMessage(), QString());

    child<QAction>(window.get(), "action_6")->trigger();
    QCOMPARE(statusBar->currentMessage(), QStringLiteral("Не удалось сохранить настройки"));

    QVERIFY(QDir(sandbox.settingsFile()).removeRecursively());
    child<QAction>(window.get(), "action_6")->trigger();
    QCOMPARE(statusBar->currentMessage(), QString());
}

QTEST_MAIN(WindowSettingsStoreTest)
#include "tst_window_settings.moc"
