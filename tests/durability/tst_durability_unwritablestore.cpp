// A settings store that cannot be written: the save says so in the status bar
// and loses nothing. The values stay in the shared state and the widgets, the
// program plays on with them, and the next save to a store that works again
// writes them all.

#include "engine/sharedstate.h"
#include "settings/autosavewatch.h"
#include "settings/settingskeys.h"
#include "tests/ui/windowtestsupport.h"
#include "ui/mainwindow.h"
#include "tests/support/savedkeys.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

namespace {

const QString saveFailed = QStringLiteral("Не удалось сохранить настройки");

// Everything a save reads: the fourteen stored variables and the widgets that
// show the operator's last changes.
struct Snapshot
{
    QList<int> variables;
    int delayBox;
    int effectList;
    bool reverseBox;
    bool strobeBox;
    bool autoSave;
    bool miniDisplay;

    bool operator==(const Snapshot &other) const
    {
        return variables == other.variables && delayBox == other.delayBox && effectList == other.effectList
               && reverseBox == other.reverseBox && strobeBox == other.strobeBox && autoSave == other.autoSave
               && miniDisplay == other.miniDisplay;
    }
};

Snapshot snapshot(MainWindow &window)
{
    Snapshot s;
    for (const IntegerSetting &setting : integerSettings)
        s.variables << (sharedState.*setting.variable).load();
    s.delayBox = child<QSpinBox>(&window, "spinBox")->value();
    s.effectList = child<QComboBox>(&window, "comboBox")->currentIndex();
    s.reverseBox = child<QCheckBox>(&window, "checkBox_9")->isChecked();
    s.strobeBox = child<QCheckBox>(&window, "checkBox_12")->isChecked();
    s.autoSave = child<QAction>(&window, "action_8")->isChecked();
    s.miniDisplay = child<QAction>(&window, "action_9")->isChecked();
    return s;
}

char *describe(const Snapshot &s)
{
    QStringList variables;
    for (int value : s.variables)
        variables << QString::number(value);
    return qstrdup(qPrintable(QStringLiteral("variables %1; delay box %2, effect %3, reverse %4, strobe %5, "
                                             "auto-save %6, mini display %7")
                                  .arg(variables.join(QLatin1Char(' ')))
                                  .arg(s.delayBox)
                                  .arg(s.effectList)
                                  .arg(s.reverseBox)
                                  .arg(s.strobeBox)
                                  .arg(s.autoSave)
                                  .arg(s.miniDisplay)));
}

} // namespace

namespace QTest {
template<>
char *toString(const Snapshot &s)
{
    return describe(s);
}
} // namespace QTest

class DurabilityUnwritableStoreTest : public QObject
{
    Q_OBJECT

public:
    enum class Breakage { FileForDirectory, DirectoryForFile };
    enum class Trigger { SaveAction, CloseWithAutoSave };
    Q_ENUM(Breakage)
    Q_ENUM(Trigger)

private slots:
    void initTestCase();
    void init();
    void failedSaveKeepsTheValues_data();
    void failedSaveKeepsTheValues();

private:
    QString organizationDir() const;
    void breakStore(Breakage breakage);
    void repairStore(Breakage breakage);
    QVariantMap storedOnDisk() const;

    SettingsSandbox sandbox;
};

QString DurabilityUnwritableStoreTest::organizationDir() const
{
    return QFileInfo(sandbox.settingsFile()).path();
}

void DurabilityUnwritableStoreTest::initTestCase()
{
    QVERIFY(sandbox.isValid());
}

void DurabilityUnwritableStoreTest::init()
{
    QFile::remove(organizationDir());
    QDir(organizationDir()).removeRecursively();
    sharedState.reset();
}

// Both ways stop root as well as anyone else; file permissions would not.
void DurabilityUnwritableStoreTest::breakStore(Breakage breakage)
{
    switch (breakage) {
    case Breakage::FileForDirectory: {
        QFile blocker(organizationDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a directory\n");
        break;
    }
    case Breakage::DirectoryForFile:
        QVERIFY(QDir().mkpath(sandbox.settingsFile()));
        break;
    }
}

void DurabilityUnwritableStoreTest::repairStore(Breakage breakage)
{
    switch (breakage) {
    case Breakage::FileForDirectory:
        QVERIFY(QFile::remove(organizationDir()));
        break;
    case Breakage::DirectoryForFile:
        QVERIFY(QDir(sandbox.settingsFile()).removeRecursively());
        break;
    }
}

// Read through a copy: this process's settings cache must not answer for the
// file on disk.
QVariantMap DurabilityUnwritableStoreTest::storedOnDisk() const
{
    const QString copy = sandbox.settingsFile() + QStringLiteral(".copy");
    QFile::remove(copy);
    if (!QFile::copy(sandbox.settingsFile(), copy))
        return {};
    QVariantMap values;
    {
        QSettings settings(copy, QSettings::IniFormat);
        for (const QString &key : settings.allKeys())
            values.insert(key, settings.value(key));
    }
    QFile::remove(copy);
    return values;
}

void DurabilityUnwritableStoreTest::failedSaveKeepsTheValues_data()
{
    QTest::addColumn<Breakage>("breakage");
    QTest::addColumn<Trigger>("trigger");
    for (Breakage breakage : {Breakage::FileForDirectory, Breakage::DirectoryForFile}) {
        for (Trigger trigger : {Trigger::SaveAction, Trigger::CloseWithAutoSave}) {
            QTest::addRow("%s, %s", QMetaEnum::fromType<Breakage>().valueToKey(int(breakage)),
                          QMetaEnum::fromType<Trigger>().valueToKey(int(trigger)))
                << breakage << trigger;
        }
    }
}

void DurabilityUnwritableStoreTest::failedSaveKeepsTheValues()
{
    QFETCH(Breakage, breakage);
    QFETCH(Trigger, trigger);
    auto window = buildWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    // The operator's changes since the start.
    child<QSpinBox>(window.get(), "spinBox")->setValue(42);
    child<QComboBox>(window.get(), "comboBox")->setCurrentIndex(7);
    QTest::mouseClick(child<QCheckBox>(window.get(), "checkBox_9"), Qt::LeftButton);
    QTest::mouseClick(child<QCheckBox>(window.get(), "checkBox_12"), Qt::LeftButton);
    child<QAction>(window.get(), "action_9")->setChecked(false);
    QCOMPARE(sharedState.delayTicks.load(), 42);
    QCOMPARE(sharedState.effectIndex.load(), 7);
    QCOMPARE(sharedState.direction.load(), -1);
    QCOMPARE(sharedState.stroboscope.load(), 1);
    const Snapshot before = snapshot(*window);

    breakStore(breakage);
    auto *statusBar = child<QStatusBar>(window.get(), "statusBar");
    if (trigger == Trigger::SaveAction)
        child<QAction>(window.get(), "action_6")->trigger();
    else
        QVERIFY(window->close());  // the close is never refused, whatever the save did
    QCOMPARE(statusBar->currentMessage(), saveFailed);
    // Nothing may drift back: checked once every refresh the window runs on a
    // timer of its own has come round often enough since for two of the
    // auto-save's looks, which ride on the window's refresh.
    std::vector<std::pair<std::unique_ptr<QSignalSpy>, int>> refreshes;
    for (QTimer *timer : window->findChildren<QTimer *>(Qt::FindDirectChildrenOnly)) {
        if (timer->isActive() && !timer->isSingleShot() && timer->interval() > 0) {
            const int rounds = qMax(2, int(2 * AutoSaveWatch::lookInterval.count() / timer->interval()));
            refreshes.emplace_back(std::make_unique<QSignalSpy>(timer, &QTimer::timeout), rounds);
        }
    }
    QVERIFY(!refreshes.empty());
    for (const auto &[refresh, rounds] : refreshes)
        QTRY_VERIFY(refresh->count() >= rounds);
    QCOMPARE(snapshot(*window), before);

    repairStore(breakage);
    child<QAction>(window.get(), "action_6")->trigger();
    QCOMPARE(statusBar->currentMessage(), QString());
    const QVariantMap stored = storedOnDisk();
    QCOMPARE(stored.size(), savedSettingsKeyCount);
    for (int i = 0; i < before.variables.size(); ++i)
        QCOMPARE(stored.value(QLatin1String(integerSettings[i].key)).toInt(), before.variables[i]);
    QCOMPARE(stored.value(SettingsKey::EnableToolbar).toBool(), false);
    QCOMPARE(stored.value(SettingsKey::AutoSave).toBool(), true);
}

QTEST_MAIN(DurabilityUnwritableStoreTest)
#include "tst_durability_unwritablestore.moc"
