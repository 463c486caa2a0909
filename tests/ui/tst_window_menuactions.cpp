// Menu entries, the mini display toggle, the driver files and the driver box,
// the About stamp, the port note, and closing on SIGINT/SIGTERM/SIGHUP, also
// while a box is open.
#include "windowtestsupport.h"

#include "engine/sharedstate.h"
#include "engine/lptport.h"
#include "ui/buildstamp.h"
#include "ui/driverinstall.h"
#include "ui/mainwindow.h"
#include "ui/terminationsignals.h"

#include <QtWidgets>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <unistd.h>

// Drives the main window, the driver box and the helpers behind them in Qt Test slots, each
// building its own window or box and letting go of it at its end. Settings go through one sandbox
// that is emptied before each test, and the shared engine state is reset at the same time.
// Installer tests put a small shell script in place of the real one and steer it through files: it
// notes its start, waits for a go file, then runs the commands under test. Signal tests raise real
// signals in the test process, so a closer object must be alive first. The metatype declaration
// lets Language be a column of a test table.
Q_DECLARE_METATYPE(Language)

class WindowMenuActionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before each test function and again before each row of its table, so rows
    // do not see each other's settings.
    void init();

    void toolbarAndAction9FollowEachOther();
    void bringToFrontShowsAMinimizedWindow();
    void entriesWithoutWorkDoNothing();
    void installerIsResolvedBesideTheProgram();
    void driverFilesAreShippedBesideTheProgram();
    void driverMessageSaysWhatTheInstallerDoes();
    // Qt Test pairs a slot ending in _data with the slot of the same name: the first fills the
    // table, the second runs once per row and reads its columns with QFETCH by name and exact
    // type.
    void driverBoxStartsTheInstallerOnlyOnOk_data();
    void driverBoxStartsTheInstallerOnlyOnOk();
    void installerResultIsShown_data();
    void installerResultIsShown();
    void driverBoxLinksTheNotesInTheWindowsLanguage_data();
    void driverBoxLinksTheNotesInTheWindowsLanguage();
    void installerIsToldTheWindowsLanguage_data();
    void installerIsToldTheWindowsLanguage();
    void installerScriptSpeaksItsLanguage_data();
    void installerScriptSpeaksItsLanguage();
    void aboutCarriesTheBuildStamp();
    void portNoteSaysWhy_data();
    void portNoteSaysWhy();
    void terminationSignalClosesAndSaves_data();
    void terminationSignalClosesAndSaves();
    void terminationSignalClosesAnOpenBox_data();
    void terminationSignalClosesAnOpenBox();

private:
    // Lives as long as the test object, so all tests use one store; init() empties it rather than
    // making a new one.
    SettingsSandbox sandbox;
};

void WindowMenuActionsTest::initTestCase()
{
    // A failure in initTestCase() makes Qt Test skip the test functions, so none of them runs
    // without a valid sandbox.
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

    // The action starts checked with the toolbar visible, so the first trigger takes both away and
    // the second brings both back.
    action9->trigger();  // unchecks it
    QVERIFY(!action9->isChecked());
    QVERIFY(!toolbar->isVisible());
    action9->trigger();
    QVERIFY(action9->isChecked());
    QVERIFY(toolbar->isVisible());

    // The other direction: the toolbar changes by itself and the action must take over its state
    // without being triggered.
    toolbar->hide();  // e.g. the floating mini display closed
    QVERIFY(!action9->isChecked());
    toolbar->show();
    QVERIFY(action9->isChecked());
}

// What a second start of the program asks of the running window.
void WindowMenuActionsTest::bringToFrontShowsAMinimizedWindow()
{
    auto window = buildWindow();
    window->showMinimized();
    // Minimizing goes through the window system and may arrive later, so the state is polled
    // instead of read once. Without this wait bringToFront() could be called on a window that is
    // not minimized yet.
    QTRY_VERIFY(window->isMinimized());
    window->bringToFront();
    QTRY_VERIFY(!window->isMinimized());
    QVERIFY(window->isVisible());
}

void WindowMenuActionsTest::entriesWithoutWorkDoNothing()
{
    auto window = buildWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The port entry opens its dialog (tst_window_portdialog).
    child<QAction>(window.get(), "action_14")->trigger();
    // A box opened modally by the entry would show up here as the active modal widget.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(window->isVisible());
}

void WindowMenuActionsTest::installerIsResolvedBesideTheProgram()
{
    QTemporaryDir workingDir;
    QVERIFY2(workingDir.isValid(), "no temporary working directory");
    // A planted installer in the working directory must never be chosen.
    QVERIFY(QDir(workingDir.path()).mkpath(QStringLiteral("driver/linux")));
    // The working directory belongs to the whole process. It is put back before the comparisons,
    // because a failed check returns from the function at once and would otherwise leave later
    // tests in the temporary directory.
    const QString savedCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingDir.path()));
    const DriverInstallFiles files = driverInstallFilesBesideProgram();
    QDir::setCurrent(savedCwd);

    const QString programDir = QCoreApplication::applicationDirPath();
    // The expected paths hang on the program's directory alone, although driver/linux also exists
    // under the working directory while the paths are worked out.
    QCOMPARE(files.installer, QDir::toNativeSeparators(programDir + QStringLiteral("/driver/linux/install-ppdev.sh")));
    QCOMPARE(files.notes, QDir::toNativeSeparators(programDir + QStringLiteral("/driver/linux/port-setup_rus.txt")));
    QVERIFY(QFileInfo(files.installer).isAbsolute());
    QVERIFY(!files.installer.startsWith(workingDir.path()));

    // A relative program directory is made absolute at once, not left for the cwd.
    const DriverInstallFiles relative = driverInstallFiles(QStringLiteral("bin"));
    // "bin" is relative on input, and the installer path must already be absolute on return, so a
    // later change of the working directory cannot redirect it.
    QVERIFY(QFileInfo(relative.installer).isAbsolute());
}

void WindowMenuActionsTest::driverFilesAreShippedBesideTheProgram()
{
    // LUMORA_PROGRAM_DIR is a string literal set at build time. It is used instead of the running
    // program's directory because the test program has no driver files beside it.
    const DriverInstallFiles files = driverInstallFiles(QStringLiteral(LUMORA_PROGRAM_DIR));
    const QFileInfo installer(files.installer);
    QVERIFY2(installer.exists(), qPrintable(files.installer + " is missing"));
    QVERIFY2(installer.isExecutable(), qPrintable(files.installer + " is not executable"));
    QVERIFY2(QFileInfo::exists(files.notes), qPrintable(files.notes + " is missing"));
    QVERIFY2(QFileInfo::exists(files.englishNotes), qPrintable(files.englishNotes + " is missing"));
}

void WindowMenuActionsTest::driverMessageSaysWhatTheInstallerDoes()
{
    // Fixed paths keep the expected text independent of the machine. The English notes are left
    // empty, and the expected link is the Russian one.
    const DriverInstallFiles files{QStringLiteral("/opt/lumora/driver/linux/install-ppdev.sh"),
                                   QStringLiteral("/opt/lumora/driver/linux/port-setup_rus.txt"), QString()};
    QCOMPARE(driverMessageText(files, QStringLiteral("anna")),
             QStringLiteral("<h2>Доступ к параллельному порту через ppdev</h2>"
                            "<p>Будет запущен сценарий <a href=\"file:///opt/lumora/driver/linux/install-ppdev.sh\">"
                            "/opt/lumora/driver/linux/install-ppdev.sh</a>. "
                            "Он запросит права администратора (pkexec) и:"
                            "<ul><li>загрузит модуль ядра <b>ppdev</b> сейчас и при каждой загрузке системы "
                            "(/etc/modules-load.d/lumora-ppdev.conf);"
                            "<li>добавит правило udev /etc/udev/rules.d/60-lumora-parport.rules: "
                            "устройства /dev/parport* принадлежат группе <b>lp</b> (права 0660);"
                            "<li>добавит пользователя <b>anna</b> в группу <b>lp</b> "
                            "(это вступает в силу после нового входа в систему).</ul>"
                            "<p>Подробнее: <a href=\"file:///opt/lumora/driver/linux/port-setup_rus.txt\">"
                            "/opt/lumora/driver/linux/port-setup_rus.txt</a>"
                            "<p>Начать установку?"));
    // A user name is shown as text, never as markup.
    QVERIFY(driverMessageText(files, QStringLiteral("<i>x</i>"))
                .contains(QStringLiteral("<b>&lt;i&gt;x&lt;/i&gt;</b>")));
}

namespace {

// A stand-in for install-ppdev.sh in a directory of its own: it notes that it
// started, waits until the test lets it go, then runs the test's commands.
class FakeInstaller
{
public:
    // The member dir is constructed before this body runs, so files() already yields usable paths.
    // If the script cannot be written the constructor just returns, and the failure shows in the
    // tests as an installer that never starts.
    explicit FakeInstaller(const QByteArray &commands)
    {
        QFile script(files().installer);
        if (!script.open(QIODevice::WriteOnly))
            return;
        // The cd makes started, go and the files of the commands land in the script's own
        // directory, whatever the caller's working directory is. The >> adds a line per start,
        // which starts() counts. The commands come last, so their exit status becomes that of the
        // script.
        script.write("#!/bin/sh\n"
                     "cd \"$(dirname \"$0\")\"\n"
                     "echo started >> started\n"
                     "while [ ! -e go ]; do sleep 0.02; done\n"
                     + commands + "\n");
        script.close();
        // A newly written file has no execute permission, so it is added to the permissions the
        // file already has.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }

    DriverInstallFiles files() const
    {
        // All three paths lie directly in the temporary directory. Only the installer is ever
        // created; the notes are just names for the links.
        return {dir.filePath(QStringLiteral("install-ppdev.sh")), dir.filePath(QStringLiteral("port-setup_rus.txt")),
                dir.filePath(QStringLiteral("port-setup_eng.txt"))};
    }
    // What it wrote into a file of its directory.
    QByteArray written(const char *name) const
    {
        QFile file(dir.filePath(QLatin1String(name)));
        // A file that is missing or cannot be opened reads as empty, so a comparison fails with an
        // empty value instead of stopping here.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool started() const { return QFileInfo::exists(dir.filePath(QStringLiteral("started"))); }
    // How many times it has started: one line each.
    int starts() const
    {
        QFile log(dir.filePath(QStringLiteral("started")));
        // Two starts leave "started\nstarted\n", which counts as 2; no file yet counts as 0.
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count('\n')) : 0;
    }
    // Opening for writing creates the empty file, and its existence is all the script looks for,
    // about every 0.02 seconds. A script that was started loops until this is called.
    void letGo() { QFile(dir.filePath(QStringLiteral("go"))).open(QIODevice::WriteOnly); }

private:
    // Removed with its contents when the FakeInstaller goes out of scope, so the object must
    // outlive the script it started.
    QTemporaryDir dir;
};

QMessageBox *driverQuestion(QWidget *window)
{
    // Looks the box up by object name among all descendants of the window; null when no question
    // is open.
    return window->findChild<QMessageBox *>(QStringLiteral("driverInstallQuestion"));
}

} // namespace

void WindowMenuActionsTest::driverBoxStartsTheInstallerOnlyOnOk_data()
{
    QTest::addColumn<QString>("closedBy");
    QTest::addColumn<bool>("starts");
    QTest::newRow("OK") << "OK" << true;
    QTest::newRow("Cancel") << "Cancel" << false;
    QTest::newRow("Escape") << "Escape" << false;
    QTest::newRow("close button") << "close" << false;
}

void WindowMenuActionsTest::driverBoxStartsTheInstallerOnlyOnOk()
{
    QFETCH(QString, closedBy);
    QFETCH(bool, starts);
    FakeInstaller installer("echo done");
    QWidget window;
    window.show();
    DriverInstall install(&window, installer.files());
    QSignalSpy finished(&install, &DriverInstall::finished);
    install.ask();
    // The box is deleted after it closes. QPointer turns null then, where a plain pointer would
    // dangle and could not be tested.
    QPointer<QMessageBox> box = driverQuestion(&window);
    QVERIFY(box && box->isVisible());

    if (closedBy == QLatin1String("OK"))
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    else if (closedBy == QLatin1String("Cancel"))
        QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
    else if (closedBy == QLatin1String("Escape"))
        QTest::keyClick(box, Qt::Key_Escape);
    else
        box->close();  // as the title bar's close button does
    // Waits with the event loop running, so a deletion that is put off until control returns to
    // the loop still counts.
    QTRY_VERIFY(!box);

    // The installer is started, if at all, by the closing of the box itself.
    QCOMPARE(install.isRunning(), starts);
    // After OK the script is held at its go file, so isRunning() above cannot miss a run that
    // ended too quickly.
    if (starts) {
        QTRY_VERIFY(installer.started());
        installer.letGo();
        QTRY_COMPARE(finished.count(), 1);
    } else {
        // This alone shows only that nothing has started so far; the second question below covers
        // a late start.
        QVERIFY(!installer.started());
        QCOMPARE(finished.count(), 0);
        // Nor may it start later. Asked again and answered OK, the installer
        // starts and runs to its end: an installer started by the first answer
        // would have started before this one and noted it in the same file.
        install.ask();
        QPointer<QMessageBox> again = driverQuestion(&window);
        QVERIFY2(again, "no second question: an installer runs already");
        QTest::mouseClick(again->button(QMessageBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(installer.started());
        installer.letGo();
        QTRY_COMPARE(finished.count(), 1);
        // A start caused by the first answer would have added its own line, making this 2.
        QCOMPARE(installer.starts(), 1);
    }
}

void WindowMenuActionsTest::installerResultIsShown_data()
{
    // The report column is the whole text of the result box: a headline, an empty line, then the
    // output of the script without its last line break.
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<QString>("report");
    QTest::newRow("success") << QByteArray("echo 'модуль ppdev загружен'; echo 'Готово.'") << true
                             << "Драйвер установлен.\n\nмодуль ppdev загружен\nГотово.";
    // Both streams are written to, but the report holds only the error output: "Загружаю модуль"
    // must not appear. The exit code 126 goes into the headline.
    QTest::newRow("failure with error output")
        << QByteArray("echo 'Загружаю модуль'; echo 'pkexec: no authentication agent' >&2; exit 126") << false
        << "Установка драйвера не удалась (код завершения 126).\n\npkexec: no authentication agent";
    QTest::newRow("failure, nothing said") << QByteArray("exit 1") << false
                                           << "Установка драйвера не удалась (код завершения 1).\n\n"
                                              "(сценарий ничего не вывел)";
    // $$ is the shell's own process number, so the script kills itself. It then has no exit code
    // of its own, and the headline names none.
    QTest::newRow("killed") << QByteArray("kill -KILL $$") << false
                            << "Установщик драйвера прерван.\n\n(сценарий ничего не вывел)";
}

void WindowMenuActionsTest::installerResultIsShown()
{
    QFETCH(QByteArray, commands);
    QFETCH(bool, succeeded);
    QFETCH(QString, report);
    FakeInstaller installer(commands);
    QWidget window;
    window.show();
    DriverInstall install(&window, installer.files());
    QSignalSpy finished(&install, &DriverInstall::finished);
    install.ask();
    QMessageBox *box = driverQuestion(&window);
    QVERIFY(box);
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);

    // The window goes on while the installer runs: it waits for the test here.
    QTRY_VERIFY(installer.started());
    // Reliable because the script cannot pass its waiting loop before letGo(), so the run is
    // surely still going on here.
    QVERIFY(install.isRunning());
    QCOMPARE(finished.count(), 0);
    installer.letGo();
    QTRY_COMPARE(finished.count(), 1);
    // The signal carries two arguments: whether the installation succeeded, then the report. The
    // box below must show the same report.
    QCOMPARE(finished.at(0).at(0).toBool(), succeeded);
    QCOMPARE(finished.at(0).at(1).toString(), report);
    // Looked up only after finished was seen, and checked to be visible, since the report must be
    // on screen and not just emitted.
    auto *result = window.findChild<QMessageBox *>(QStringLiteral("driverInstallResult"));
    QVERIFY(result && result->isVisible());
    QCOMPARE(result->text(), report);
    QVERIFY(!install.isRunning());
}

void WindowMenuActionsTest::driverBoxLinksTheNotesInTheWindowsLanguage_data()
{
    QTest::addColumn<QString>("entry");  // the Language menu's entry chosen; empty: none
    QTest::addColumn<QString>("notes");
    QTest::newRow("Russian") << QString() << "driver/linux/port-setup_rus.txt";
    QTest::newRow("English") << "actionLanguageEnglish" << "driver/linux/port-setup_eng.txt";
    // Needs a switch to English first, which the test makes for this entry; otherwise choosing
    // Russian would change nothing and prove nothing.
    QTest::newRow("Russian again") << "actionLanguageRussian" << "driver/linux/port-setup_rus.txt";
}

void WindowMenuActionsTest::driverBoxLinksTheNotesInTheWindowsLanguage()
{
    QFETCH(QString, entry);
    QFETCH(QString, notes);
    auto window = buildWindow();
    window->show();
    // For "Russian again" the order is English, then Russian through the entry below, so the notes
    // must follow the language back.
    if (entry == QLatin1String("actionLanguageRussian"))
        child<QAction>(window.get(), "actionLanguageEnglish")->trigger();
    if (!entry.isEmpty())
        child<QAction>(window.get(), qPrintable(entry))->trigger();
    child<QAction>(window.get(), "action_3")->trigger();
    QMessageBox *box = driverQuestion(window.get());
    QVERIFY(box);
    // The text is copied before the box is rejected, as the box may be gone afterwards. Rejecting
    // comes before the check so that a failure leaves no open box.
    const QString text = box->text();
    box->reject();
    // With "</a>" behind it the path matches only the visible label of the link; inside the href
    // it is followed by a quotation mark.
    QVERIFY2(text.contains(notes + QStringLiteral("</a>")), qPrintable(text));
}

void WindowMenuActionsTest::installerIsToldTheWindowsLanguage_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QByteArray>("arguments");
    // The line break comes from echo in the fake script, which writes its arguments joined by
    // spaces.
    QTest::newRow("Russian") << Language::Russian << QByteArray("--language ru\n");
    QTest::newRow("English") << Language::English << QByteArray("--language en\n");
}

// The installer's own lines end up in the result box, in the window's language.
void WindowMenuActionsTest::installerIsToldTheWindowsLanguage()
{
    QFETCH(Language, language);
    QFETCH(QByteArray, arguments);
    LanguageSwitch languages;
    QVERIFY(languages.apply(language));
    // "$@" holds what the script was started with. The file can be read once finished has been
    // emitted, as the script has ended by then.
    FakeInstaller installer("echo \"$@\" > arguments");
    QWidget window;
    window.show();
    DriverInstall install(&window, installer.files(), &languages);
    QSignalSpy finished(&install, &DriverInstall::finished);
    install.ask();
    QPointer<QMessageBox> box = driverQuestion(&window);
    QVERIFY(box);
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(installer.started());
    installer.letGo();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(installer.written("arguments"), arguments);
    // Leaves with Russian applied, so that the English row does not pass its language on to tests
    // that expect Russian texts; init() does not touch the language.
    QVERIFY(languages.apply(Language::Russian));
}

void WindowMenuActionsTest::installerScriptSpeaksItsLanguage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("locale");  // LC_ALL
    QTest::addColumn<QString>("said");    // its first line
    QTest::addColumn<QString>("language");  // what it passes on to itself under pkexec
    const QString russian = QStringLiteral("Нужны права администратора: запрашиваю их через pkexec…");
    const QString english = QStringLiteral("Administrator rights are needed: asking for them through pkexec…");
    // The first two rows set argument and locale against each other: the argument wins both times.
    // Without an argument the locale decides, and whatever is not Russian gives English, as
    // C.UTF-8 does. An unknown "xx" under a German locale also ends in English.
    QTest::newRow("--language en") << QStringList{"--language", "en"} << "ru_RU.UTF-8" << english << "en";
    QTest::newRow("--language ru") << QStringList{"--language", "ru"} << "C.UTF-8" << russian << "ru";
    QTest::newRow("Russian locale") << QStringList() << "ru_RU.UTF-8" << russian << "ru";
    QTest::newRow("English locale") << QStringList() << "en_GB.UTF-8" << english << "en";
    QTest::newRow("C locale") << QStringList() << "C.UTF-8" << english << "en";
    QTest::newRow("unknown language") << QStringList{"--language", "xx"} << "de_DE.UTF-8" << english << "en";
}

// The real script, up to the point where it asks for administrator rights:
// pkexec is a stand-in that prints what it was asked to run. Run as root, the
// script would change the system, so root runs it as nobody.
void WindowMenuActionsTest::installerScriptSpeaksItsLanguage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, locale);
    QFETCH(QString, said);
    QFETCH(QString, language);
    const QString script = driverInstallFiles(QStringLiteral(LUMORA_PROGRAM_DIR)).installer;
    QTemporaryDir stubs;
    QVERIFY(stubs.isValid());
    // QTemporaryDir gives access to its owner only. When root runs the test, the script runs as
    // nobody, who must be able to enter the directory to find the pkexec in it.
    QFile(stubs.path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                       | QFile::ExeOther);
    QFile pkexec(stubs.filePath(QStringLiteral("pkexec")));
    QVERIFY(pkexec.open(QIODevice::WriteOnly));
    pkexec.write("#!/bin/sh\necho \"pkexec $*\"\n");
    pkexec.close();
    QVERIFY(pkexec.setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));

    QProcess run;
    // Starts empty instead of copying the test's own environment, so no language variable of the
    // machine can influence the script; only PATH and LC_ALL are set.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), stubs.path() + QStringLiteral(":/usr/bin:/bin"));
    environment.insert(QStringLiteral("LC_ALL"), locale);
    run.setProcessEnvironment(environment);
    QStringList command{QStringLiteral("/bin/sh"), script};
    command += arguments;
    // The prefix gives up the user, the group and all extra groups before the shell starts. The
    // "--" ends the options of setpriv, so what follows is taken as the command.
    if (::geteuid() == 0)
        command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                              QStringLiteral("--clear-groups"), QStringLiteral("--")} + command;
    run.start(command.first(), command.mid(1));
    // Waits at most ten seconds, so a script that hangs fails the test instead of blocking it.
    QVERIFY2(run.waitForFinished(10000), qPrintable(run.errorString()));
    // The script hands on the name of the user it runs as, which is nobody after the change of
    // user above.
    const QString user = ::geteuid() == 0 ? QStringLiteral("nobody") : installingUserName();
    QCOMPARE(QString::fromUtf8(run.readAllStandardError()), QString());
    // For English and a user anna the output is the English sentence, then "pkexec /bin/sh", the
    // script's path and "--language en anna". This shows that the script calls itself again with
    // the language it settled on.
    QCOMPARE(QString::fromUtf8(run.readAllStandardOutput()),
             said + QStringLiteral("\npkexec /bin/sh %1 --language %2 %3\n").arg(script, language, user));
    QCOMPARE(run.exitCode(), 0);
}

void WindowMenuActionsTest::aboutCarriesTheBuildStamp()
{
    // year.month.day.hour.minute, no leading zeros
    static const QRegularExpression stampForm(
        QStringLiteral("^20\\d\\d\\.([1-9]|1[0-2])\\.([1-9]|[12]\\d|3[01])\\.(\\d|1\\d|2[0-3])\\.(\\d|[1-5]\\d)$"));
    const QString stamp = buildStamp();
    // Checks form and ranges, not the calendar: 2026.1.5.7.3 passes, 2026.01.5.7.3 fails on the
    // leading zero, and hour 24 or minute 60 fails too.
    QVERIFY2(stampForm.match(stamp).hasMatch(), qPrintable(stamp));
    // The stamp is passed in, so the expected start of the text is fixed and does not change with
    // each build.
    QVERIFY(aboutText(QStringLiteral("2026.1.5.7.3")).startsWith(QStringLiteral("<h2>Lumora 1.0</h2><p>Build 2026.1.5.7.3<p>")));
}

void WindowMenuActionsTest::portNoteSaysWhy_data()
{
    QTest::addColumn<PortLibraryStatus>("status");
    QTest::addColumn<QString>("note");
    QTest::newRow("ready") << PortLibraryStatus::Ready << QString();
    // The two lines of detail given to showPortStatus() are joined with "; " inside the brackets.
    // The rows for missing functions get the same detail but must not show it.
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
    // Without a note there may be no label at all, so a missing label counts as an empty text.
    // That is what the "ready" row expects.
    QCOMPARE(label ? label->text() : QString(), note);
    if (label) {
        // A passing message (a failed save) covers the note only for a while.
        auto *statusBar = child<QStatusBar>(window.get(), "statusBar");
        // A temporary message hides the status bar's normal widgets, and clearing it brings them
        // back. A note shown as a message itself would be lost here.
        statusBar->showMessage(QStringLiteral("x"));
        statusBar->clearMessage();
        QCOMPARE(label->text(), note);
        // The window is never shown in this test, so isVisible() would be false in any case;
        // isHidden() tells only whether the label itself was hidden.
        QVERIFY(!label->isHidden());
    }
}

void WindowMenuActionsTest::terminationSignalClosesAndSaves_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void WindowMenuActionsTest::terminationSignalClosesAndSaves()
{
    QFETCH(int, signalNumber);
    auto window = buildWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // A value set only in the widget; finding it in the store later shows that closing saved the
    // settings.
    child<QSpinBox>(window.get(), "spinBox")->setValue(321);
    {
        // Must exist before the signal is raised: by default each of these three signals ends the
        // process, and the test program with it. The block ends its life before the stored values
        // are read.
        CloseOnTerminationSignals closeOnSignal(window.get());
        QVERIFY(std::raise(signalNumber) == 0);
        // Closing may need a turn of the event loop after the signal, so the window is polled.
        QTRY_VERIFY(!window->isVisible());
    }
    QCOMPARE(sandbox.storedValues().value("Delay").toInt(), 321);
}

void WindowMenuActionsTest::terminationSignalClosesAnOpenBox_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("About box") << "action";
    QTest::newRow("driver box") << "action_3";
}

// The box goes, the settings are saved, the window closes, and the driver box
// starts no installer (there would be a result box: none lies beside the
// test program).
void WindowMenuActionsTest::terminationSignalClosesAnOpenBox()
{
    QFETCH(QString, entry);
    auto window = buildWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    child<QSpinBox>(window.get(), "spinBox")->setValue(321);
    CloseOnTerminationSignals closeOnSignal(window.get());

    // Should the box stay, this closes it after a while, so the test ends.
    bool boxOutlivedTheSignal = false;
    // Both timers are set before the entry is triggered, because an entry that waits for its box
    // keeps this function from going on; the timers still fire in the event loop of the box.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [&] {
        boxOutlivedTheSignal = true;
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    guard.start(2000);
    // The 50 ms let the box open first. The signal then arrives at about 50 ms and the guard at
    // 2000 ms, which leaves the box nearly two seconds to go by itself.
    QTimer::singleShot(50, this, [] { std::raise(SIGTERM); });
    child<QAction>(window.get(), qPrintable(entry))->trigger();  // the About box returns when closed

    QTRY_VERIFY(!window->isVisible());
    // Without this the test could pass although only the guard had closed the box.
    QVERIFY(!boxOutlivedTheSignal);
    // A closed dialog may still exist for a while, so only visible ones count; the object name
    // tells which one stayed.
    for (QWidget *topLevel : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<QDialog *>(topLevel) || !topLevel->isVisible(), qPrintable(topLevel->objectName()));
    QCOMPARE(window->findChild<QMessageBox *>(QStringLiteral("driverInstallResult")), nullptr);
    QCOMPARE(sandbox.storedValues().value("Delay").toInt(), 321);
}

// Creates the QApplication the widgets need and runs the slots. The .moc file is included below
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(WindowMenuActionsTest)
#include "tst_window_menuactions.moc"
