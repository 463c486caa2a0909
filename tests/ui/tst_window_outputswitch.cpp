// A choice made in the port dialog plays at once: the real window, the real
// engine thread and our own driver library on two simulated ports. The engine
// steps every tick on one port; the dialog stores the other; from the engine's
// next tick on the steps reach the new port, on the same grid of ticks, and
// the old port is let go. One library choice per process: a process of its own.

#include "engine/lptport.h"
#include "loader/portlibraryinfo.h"
#include "engine/sharedstate.h"
#include "port/simport.h"
#include "tests/ui/windowtestsupport.h"
#include "ui/mainwindow.h"
#include "ui/portdialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

constexpr std::int64_t tickNs = 10'000'000;
constexpr unsigned long dataAddress = 888;

// The data writes on a simulated port, from its ring.
std::vector<dlportio::RegisterWrite> dataWrites(const QString &file)
{
    auto opened = dlportio::SimPort::open(file.toStdString(), dlportio::SimPort::Access::ExistingOnly);
    std::vector<dlportio::RegisterWrite> writes;
    if (!opened.port)
        return writes;
    std::uint64_t cursor = 0;
    for (const dlportio::RegisterWrite &write : opened.port->readWrites(cursor).writes) {
        if (write.address == dataAddress)
            writes.push_back(write);
    }
    return writes;
}

std::vector<std::uint64_t> dataWriteTimes(const QString &file)
{
    std::vector<std::uint64_t> times;
    for (const dlportio::RegisterWrite &write : dataWrites(file))
        times.push_back(write.timeNs);
    return times;
}

std::vector<int> dataValues(const QString &file)
{
    std::vector<int> values;
    for (const dlportio::RegisterWrite &write : dataWrites(file))
        values.push_back(write.value);
    return values;
}

// How late each step came after the tick it belongs to, on the grid of the
// first one (the engine's ticks keep absolute deadlines).
std::vector<double> latenessMs(const std::vector<std::uint64_t> &steps, std::uint64_t gridStart)
{
    std::vector<double> late;
    for (std::uint64_t step : steps) {
        const std::int64_t sinceStart = std::int64_t(step - gridStart);
        const std::int64_t offGrid = ((sinceStart % tickNs) + tickNs) % tickNs;
        late.push_back((offGrid > tickNs / 2 ? offGrid - tickNs : offGrid) / 1e6);
    }
    return late;
}

} // namespace

class WindowOutputSwitchTest : public QObject
{
    Q_OBJECT

private slots:
    void choicePlaysAtOnce();
};

void WindowOutputSwitchTest::choicePlaysAtOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SettingsSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString first = dir.filePath(QStringLiteral("first.sim"));
    const QString second = dir.filePath(QStringLiteral("second.sim"));
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    qunsetenv("DLPORTIO_PORT");
    // The stored choice, as the dialog stores one.
    const QString configDir = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/DLPortIO");
    QVERIFY(QDir().mkpath(configDir));
    QFile config(configDir + QStringLiteral("/port.conf"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(("port=sim:" + first + "\n").toUtf8());
    config.close();

    auto window = buildWindow();
    window->show();
    LptPort port(QStringList{QFileInfo(QStringLiteral(DLPORTIO_LIBRARY)).path()});
    QCOMPARE(port.libraryStatus(), PortLibraryStatus::Ready);
    QVERIFY(port.changesOutputs());
    window->offerPortChoice(port.libraryInfo(), [] { return QStringLiteral("no restart in this test"); });
    window->offerOutputChange([&port](const QString &setting) { return port.changeOutputs(setting); },
                              [&port] { return port.finishOutputChange(); });
    sharedState.delayTicks.store(0);  // a step every tick
    port.clickStart();
    QTRY_VERIFY_WITH_TIMEOUT(dataWriteTimes(first).size() > 50, 10000);

    child<QAction>(window.get(), "action_5")->trigger();
    auto *dialog = window->findChild<PortDialog *>(QStringLiteral("portDialog"));
    QVERIFY(dialog);
    child<QLineEdit>(dialog, "simulatedFile")->setText(second);
    QCOMPARE(child<QLineEdit>(dialog, "settingView")->text(), "sim:" + second);
    QTest::mouseClick(child<QPushButton>(dialog, "storeButton"), Qt::LeftButton);
    QCOMPARE(child<QLabel>(dialog, "resultLabel")->text(),
             QStringLiteral("Выбор sim:%1 сохранён и играет.").arg(second));
    QCOMPARE(child<QPushButton>(dialog, "restartNowButton")->isHidden(), true);

    // The first port is let go once the engine has moved on; the second steps.
    QTRY_VERIFY_WITH_TIMEOUT(!dlportio::SimPort::playedBy(first.toStdString()).has_value(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(dataWriteTimes(second).size() > 20, 5000);

    // The Test button lights the playing port's lamps one by one, the engine's
    // steps passed over meanwhile, and the show goes on after.
    const std::size_t stepsBeforeTest = dataValues(second).size();
    auto *test = child<QPushButton>(dialog, "testButton");
    QTest::mouseClick(test, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(test->isEnabled(), true, 10000);
    QCOMPARE(child<QLabel>(dialog, "testResult")->text(),
             QStringLiteral("Лампы sim:%1 загорелись по очереди.").arg(second));
    const std::vector<int> values = dataValues(second);
    // The engine may write a step of its own (the running light also begins
    // with lamp 1) between the count above and the test's first lamp; only the
    // test ends its round with all lamps off.
    const std::vector<int> lampsInTurn{1, 2, 4, 8, 16, 32, 64, 128, 0};
    QVERIFY2(std::search(values.begin() + long(stepsBeforeTest), values.end(), lampsInTurn.begin(), lampsInTurn.end())
                 != values.end(),
             "no round of lamps one by one, then all off, after the Test button");
    QTRY_VERIFY_WITH_TIMEOUT(dataValues(second).size() > values.size() + 5, 5000);
    port.stop();

    // One step per tick across the switch: none lost, none doubled, and on
    // the grid of ticks that the first port's steps kept.
    const std::vector<std::uint64_t> before = dataWriteTimes(first);
    const std::vector<std::uint64_t> after = dataWriteTimes(second);
    QVERIFY(before.size() > 20 && after.size() > 20);
    const double gapTicks = double(after.front() - before.back()) / double(tickNs);
    QVERIFY2(gapTicks > 0.5 && gapTicks < 1.5, qPrintable(QString::number(gapTicks) + " ticks between the ports"));
    const std::uint64_t gridStart = before.front();
    const std::vector<std::uint64_t> lastBefore(before.end() - 20, before.end());
    const std::vector<std::uint64_t> firstAfter(after.begin(), after.begin() + 5);
    const std::vector<double> lateBefore = latenessMs(lastBefore, gridStart);
    const std::vector<double> lateAfter = latenessMs(firstAfter, gridStart);
    const double worstBefore = *std::max_element(lateBefore.begin(), lateBefore.end());
    const double worstAfter = *std::max_element(lateAfter.begin(), lateAfter.end());
    qInfo("steps late by at most %.2f ms before the switch, %.2f ms in the five after", worstBefore, worstAfter);
    // The switch itself adds no lateness: a pointer swap before the tick.
    QVERIFY2(worstAfter <= std::max(2.0, worstBefore + 2.0),
             qPrintable(QString("a step %1 ms late after the switch").arg(worstAfter)));

    // The library says what plays now; the next start plays it too.
    const std::optional<PortLibraryState> state = port.libraryInfo().state();
    QVERIFY(state);
    QCOMPARE(state->setting, "sim:" + second);
    QCOMPARE(state->source, QStringLiteral("program"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(config.readAll()).trimmed(), "port=sim:" + second);
}

QTEST_MAIN(WindowOutputSwitchTest)
#include "tst_window_outputswitch.moc"
