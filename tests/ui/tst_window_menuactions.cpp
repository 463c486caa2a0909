// Menu entries, the mini display toggle, the driver files, the About stamp,
// the port note, and closing on SIGINT/SIGTERM.
#include "windowtestsupport.h"

#include "engine/sharedstate.h"
#include "engine/lptport.h"
#include "ui/buildstamp.h"
#include "ui/driverinstall.h"
#include "ui/mainwindow.h"
#include "ui/terminationsignals.h"

#include <QtWidgets>
#include <QTest>

#include <csignal>

class WindowMenuActionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void toolbarAndAction9FollowEachOther();
    void entriesWithoutWorkDoNothing();
    void installerIsResolvedBesideTheProgram();
    void driverFilesAreShippedBesideTheProgram();
    void driverMessageLinksTheNotes();
    void aboutCarriesTheBuildStamp();
    void portNoteSaysWhy_data();
    void portNoteSaysWhy();
    void terminationSignalClosesAndSaves_data();
    void terminationSignalClosesAndSaves();

private:
    SettingsSandbox sandbox;
};

void WindowMenuActionsTest::initTestCase()
{
    QVERIFY2(sandbox.isValid(), "no temporary directory for the settings store");
}

void WindowMenuActionsTest::init()
{
    sharedState.reset();
    sandbox.clear();
}

void WindowMenuActionsTest::toolbarAndAction9FollowEachOther()
{
    auto window = buildWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *toolbar = child<QToolBar>(window.get(), "mainToolBar");
    auto *action9 = child<QAction>(window.get(), "action_9");
    QVERIFY(toolbar->isVisible());

    action9->trigger();  // unchecks it
    QVERIFY(!action9->isChecked());
    QVERIFY(!toolbar->isVisible());
    action9->trigger();
    QVERIFY(action9->isChecked());
    QVERIFY(toolbar->isVisible());

    toolbar->hide();  // e.g. the floating mini display closed
    QVERIFY(!action9->isChecked());
    toolbar->show();
    QVERIFY(action9->isChecked());
}

void WindowMenuActionsTest::entriesWithoutWorkDoNothing()
{
    auto window = buildWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    for (const char *name : {"action_5", "action_14"})
        child<QAction>(window.get(), name)->trigger();
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(window->isVisible());
}

void WindowMenuActionsTest::installerIsResolvedBesideTheProgram()
{
    QTemporaryDir workingDir;
    QVERIFY2(workingDir.isValid(), "no temporary working directory");
    // A planted installer in the working directory must never be chosen.
    QVERIFY(QDir(workingDir.path()).mkpath(QStringLiteral("driver/linux")));
    const QString savedCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingDir.path()));
    const DriverInstallFiles files = driverInstallFilesBesideProgram();
    QDir::setCurrent(savedCwd);

    const QString programDir = QCoreApplication::applicationDirPath();
    QCOMPARE(files.installer, QDir::toNativeSeparators(programDir + QStringLiteral("/driver/linux/install-ppdev.sh")));
    QCOMPARE(files.notes, QDir::toNativeSeparators(programDir + QStringLiteral("/driver/linux/port-setup_rus.txt")));
    QVERIFY(QFileInfo(files.installer).isAbsolute());
    QVERIFY(!files.installer.startsWith(workingDir.path()));

    // A relative program directory is made absolute at once, not left for the cwd.
    const DriverInstallFiles relative = driverInstallFiles(QStringLiteral("bin"));
    QVERIFY(QFileInfo(relative.installer).isAbsolute());
}

void WindowMenuActionsTest::driverFilesAreShippedBesideTheProgram()
{
    const DriverInstallFiles files = driverInstallFiles(QStringLiteral(LUMORA_PROGRAM_DIR));
    const QFileInfo installer(files.installer);
    QVERIFY2(installer.exists(), qPrintable(files.installer + " is missing"));
    QVERIFY2(installer.isExecutable(), qPrintable(files.installer + " is not executable"));
    QVERIFY2(QFileInfo::exists(files.notes), qPrintable(files.notes + " is missing"));
}

void WindowMenuActionsTest::driverMessageLinksTheNotes()
{
    const QString notes = QStringLiteral("/opt/lumora/driver/linux/port-setup_rus.txt");
    QCOMPARE(driverMessageText(notes),
             QStringLiteral("<h2>Установка 32-х разрядного драйвера</h2>"
                            "<p>Для 64-х разрядных систем порядок установки: "
                            "<a href=\"file:///opt/lumora/driver/linux/port-setup_rus.txt\">"
                            "/opt/lumora/driver/linux/port-setup_rus.txt</a>"
                            "<p>Будет произведена установка 32-х разрядного драйвера"));
}

void WindowMenuActionsTest::aboutCarriesTheBuildStamp()
{
    // year.month.day.hour.minute, no leading zeros
    static const QRegularExpression stampForm(
        QStringLiteral("^20\\d\\d\\.([1-9]|1[0-2])\\.([1-9]|[12]\\d|3[01])\\.(\\d|1\\d|2[0-3])\\.(\\d|[1-5]\\d)$"));
    const QString stamp = buildStamp();
    QVERIFY2(stampForm.match(stamp).hasMatch(), qPrintable(stamp));
    QCOMPARE(aboutText(QStringLiteral("2026.1.5.7.3")),
             QStringLiteral("<h2>Lumora 1.0</h2><p>Build 2026.1.5.7.3<p>Програма предназначена для управления "
                            "различными дискретнымми световыми устройствами через параллельный порт компьютера"));
}

void WindowMenuActionsTest::portNoteSaysWhy_data()
{
    QTest::addColumn<PortLibraryStatus>("status");
    QTest::addColumn<QString>("note");
    QTest::newRow("ready") << PortLibraryStatus::Ready << QString();
    QTest::newRow("library missing") << PortLibraryStatus::LibraryMissing
                                     << "Порт недоступен: библиотека драйвера DLPortIO не найдена "
                                        "(beside the program: no such file; system path: no such file)";
    QTest::newRow("read missing") << PortLibraryStatus::ReadFunctionMissing
                                  << "Порт недоступен: в библиотеке DLPortIO нет функции DlPortReadPortUchar";
    QTest::newRow("write missing") << PortLibraryStatus::WriteFunctionMissing
                                   << "Порт недоступен: в библиотеке DLPortIO нет функции DlPortWritePortUchar";
    QTest::newRow("both missing")
        << PortLibraryStatus::BothFunctionsMissing
        << "Порт недоступен: в библиотеке DLPortIO нет функций DlPortReadPortUchar и DlPortWritePortUchar";
}

void WindowMenuActionsTest::portNoteSaysWhy()
{
    QFETCH(PortLibraryStatus, status);
    QFETCH(QString, note);
    auto window = buildWindow();
    window->showPortStatus(status, QStringLiteral("beside the program: no such file\nsystem path: no such file"));
    auto *label = window->findChild<QLabel *>(QStringLiteral("portStatusLabel"));
    QCOMPARE(label ? label->text() : QString(), note);
    if (label) {
        // A passing message (a failed save) covers the note only for a while.
        auto *statusBar = child<QStatusBar>(window.get(), "statusBar");
        statusBar->showMessage(QStringLiteral("x"));
        statusBar->clearMessage();
        QCOMPARE(label->text(), note);
        QVERIFY(!label->isHidden());
    }
}

void WindowMenuActionsTest::terminationSignalClosesAndSaves_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void WindowMenuActionsTest::terminationSignalClosesAndSaves()
{
    QFETCH(int, signalNumber);
    auto window = buildWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    child<QSpinBox>(window.get(), "spinBox")->setValue(321);
    {
        CloseOnTerminationSignals closeOnSignal(window.get());
        QVERIFY(std::raise(signalNumber) == 0);
        QTRY_VERIFY(!window->isVisible());
    }
    QCOMPARE(sandbox.storedValues().value("Delay").toInt(), 321);
}

QTEST_MAIN(WindowMenuActionsTest)
#include "tst_window_menuactions.moc"
