// How the window starts with --minimized (minimized, the mini display floating
// on its own and shown), where the driver menu entry finds the driver folder
// in the build tree and in an install, and the About text's version.

#include "windowtestsupport.h"

#include "engine/sharedstate.h"
#include "ui/buildstamp.h"
#include "ui/driverinstall.h"
#include "ui/mainwindow.h"
#include "ui/levelbar.h"
#include "ui/minimizedstart.h"

#include <QtWidgets>
#include <QTest>

class WindowStartOptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void minimizedStartFloatsTheMiniDisplay_data();
    void minimizedStartFloatsTheMiniDisplay();
    void driverFolderIsFoundInBothLayouts_data();
    void driverFolderIsFoundInBothLayouts();
    void aboutShowsTheVersion();

private:
    SettingsSandbox sandbox;
};

void WindowStartOptionsTest::initTestCase()
{
    QVERIFY2(sandbox.isValid(), "no temporary directory for the settings store");
}

void WindowStartOptionsTest::init()
{
    sharedState.reset();
    sandbox.clear();
}

void WindowStartOptionsTest::minimizedStartFloatsTheMiniDisplay_data()
{
    QTest::addColumn<bool>("storedToolbar");  // "Enable Toolbar" as the last run left it
    QTest::newRow("mini display stored shown") << true;
    QTest::newRow("mini display stored hidden") << false;
}

void WindowStartOptionsTest::minimizedStartFloatsTheMiniDisplay()
{
    QFETCH(bool, storedToolbar);
    sandbox.store({{QStringLiteral("Enable Toolbar"), storedToolbar}});
    auto window = buildWindow();
    auto *miniDisplay = child<QToolBar>(window.get(), "mainToolBar");
    auto *action9 = child<QAction>(window.get(), "action_9");
    QCOMPARE(action9->isChecked(), storedToolbar);

    showMinimizedToMiniDisplay(*window);
    QVERIFY(window->windowState().testFlag(Qt::WindowMinimized));
    QVERIFY(window->isVisible());
    QVERIFY(miniDisplay->isFloating());
    QVERIFY(miniDisplay->isVisible());
    QVERIFY(miniDisplay->isWindow());
    QVERIFY(action9->isChecked());
    QVERIFY(!miniDisplay->windowState().testFlag(Qt::WindowMinimized));
    // Not tied to the minimized window, which would take it out of view too.
    QVERIFY(miniDisplay->windowHandle());
    QCOMPARE(miniDisplay->windowHandle()->transientParent(), nullptr);
    // The floating mini display is the live one: once on screen, its bars
    // show the lamps.
    QVERIFY(QTest::qWaitForWindowExposed(miniDisplay));
    sharedState.outputByte.store(0x81);
    runRefresh(*window);
    const MiniDisplayWidgets mini(window.get());
    QCOMPARE(mini.ledBars[0]->window(), miniDisplay);
    QCOMPARE(QList<int>({mini.ledBars[0]->value(), mini.ledBars[1]->value(), mini.ledBars[6]->value(), mini.ledBars[7]->value()}),
             QList<int>({1, 0, 0, 1}));

    // Unchecking the entry still hides it, as for a docked mini display.
    action9->trigger();
    QVERIFY(!miniDisplay->isVisible());
    action9->trigger();
    QVERIFY(miniDisplay->isVisible());

    // Closing the window is the last window closed: the event loop ends,
    // floating mini display or not.
    QTimer::singleShot(0, window.get(), [&window] { window->close(); });
    QTimer stillRunning;
    stillRunning.setSingleShot(true);
    connect(&stillRunning, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    stillRunning.start(5000);
    QCOMPARE(QApplication::exec(), 0);
    stillRunning.stop();
}

void WindowStartOptionsTest::driverFolderIsFoundInBothLayouts_data()
{
    QTest::addColumn<bool>("beside");     // bin/driver/linux/... (the build tree)
    QTest::addColumn<bool>("installed");  // share/lumora/driver/linux/... (an install)
    QTest::addColumn<QString>("expected");  // under the temporary root

    QTest::newRow("build tree") << true << false << "bin/driver";
    QTest::newRow("install") << false << true << "share/lumora/driver";
    QTest::newRow("both: the one beside the program") << true << true << "bin/driver";
    QTest::newRow("neither: named beside the program") << false << false << "bin/driver";
}

void WindowStartOptionsTest::driverFolderIsFoundInBothLayouts()
{
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir rootDir(root.path());
    QVERIFY(rootDir.mkpath(QStringLiteral("bin")));
    for (const auto &[present, folder] : {std::pair{beside, QStringLiteral("bin/driver")},
                                          std::pair{installed, QStringLiteral("share/lumora/driver")}}) {
        if (!present)
            continue;
        QVERIFY(rootDir.mkpath(folder + QStringLiteral("/linux")));
        for (const char *name : {"install-ppdev.sh", "port-setup_rus.txt"}) {
            QFile file(rootDir.filePath(folder + QStringLiteral("/linux/") + QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    const DriverInstallFiles files = driverInstallFiles(rootDir.filePath(QStringLiteral("bin")));
    const QString folder = rootDir.filePath(expected);
    QCOMPARE(files.installer, QDir::toNativeSeparators(folder + QStringLiteral("/linux/install-ppdev.sh")));
    QCOMPARE(files.notes, QDir::toNativeSeparators(folder + QStringLiteral("/linux/port-setup_rus.txt")));
}

void WindowStartOptionsTest::aboutShowsTheVersion()
{
    QCOMPARE(aboutText(QStringLiteral("2026.1.5.7.3")),
             QStringLiteral("<h2>Lumora 1.0</h2><p>Build 2026.1.5.7.3<p>Версия " LUMORA_PROJECT_VERSION
                            "<p>Програма предназначена для управления различными дискретнымми световыми "
                            "устройствами через параллельный порт компьютера"));
}

QTEST_MAIN(WindowStartOptionsTest)
#include "tst_window_startoptions.moc"
