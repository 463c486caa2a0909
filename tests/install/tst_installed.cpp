// The program as a user gets it: installed with `cmake --install` into a
// prefix of its own, and the .deb unpacked with dpkg-deb into a root of its
// own (as apt would put it under /). Each starts from its installed place,
// finds its own driver library there, plays on the simulated port, finds its
// driver folder and shows its menu entry with its icon.

#include "tests/e2e/lumorarun.h"
#include "ui/driverinstall.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The answer of a finished command. exitCode stays -1 unless the program ended by itself, so a
// test for 0 fails for one that never started, hung or crashed.
struct CommandResult
{
    int exitCode = -1;
    QString output;  // standard output and error
};

// Runs a program to its end, with standard error merged into standard output, so that a failed
// check can print what the program complained about. It blocks for at most two minutes.
CommandResult runCommand(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    CommandResult result;
    // This is also false when the program could not be started. The error text is taken before
    // kill(), which would replace the reason with that of the killed process.
    if (!process.waitForFinished(120000)) {
        result.output = program + QStringLiteral(" did not end: ") + process.errorString();
        process.kill();
        process.waitForFinished();
        return result;
    }
    // QProcess gives a meaningful exit code only for a normal exit, so a crash is mapped to -1
    // here.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

} // namespace

// Qt Test runs initTestCase() once before the rest, then each private slot as a test, calling the
// slot of the same name with _data first to fill its rows. layouts() is no slot, so it does not
// run as a test of its own; three _data slots share it to repeat their test on both installs.
class InstalledTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playsFromItsInstalledPlace_data() { layouts(); }
    void playsFromItsInstalledPlace();
    void answersItsVersion_data() { layouts(); }
    void answersItsVersion();
    void filesInTheirPlaces_data() { layouts(); }
    void filesInTheirPlaces();
    void manualPagesSayWhatTheProgramsDo_data();
    void manualPagesSayWhatTheProgramsDo();
    void debHoldsTheProgramAndNothingElse();
    void debDependsOnWhatTheProgramLinks();

private:
    void layouts();

    // Both installs lie below this directory and are deleted with it when the test object goes.
    QTemporaryDir dir;
    QString prefix;   // cmake --install --prefix
    QString debRoot;  // dpkg-deb -x
};

// Makes the two installs that the tests then read. When a check fails here, Qt Test runs none of
// the test functions, so they need not ask whether prefix and debRoot are filled.
void InstalledTest::initTestCase()
{
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    prefix = dir.filePath(QStringLiteral("prefix"));
    debRoot = dir.filePath(QStringLiteral("deb"));

    // The prefix given here replaces the one the build was configured with, so the install lands
    // in the temporary directory and needs no root rights.
    const CommandResult installed = runCommand(QStringLiteral(CMAKE_COMMAND_PATH),
                                               {QStringLiteral("--install"), QStringLiteral(LUMORA_BUILD_DIR),
                                                QStringLiteral("--prefix"), prefix});
    QVERIFY2(installed.exitCode == 0, qPrintable(installed.output));

    // Checked on its own so that a package not yet built is reported as such and not as a dpkg-deb
    // error.
    QVERIFY2(QFileInfo::exists(QStringLiteral(LUMORA_DEB)), "no package: " LUMORA_DEB);
    const CommandResult unpacked =
        runCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), QStringLiteral(LUMORA_DEB), debRoot});
    QVERIFY2(unpacked.exitCode == 0, qPrintable(unpacked.output));
}

// The package has its files below /usr, so that is added to its root: "/bin/lumora" appended to
// either row then names the installed program. The rows use prefix and debRoot, which is why they
// can be made only after initTestCase().
void InstalledTest::layouts()
{
    QTest::addColumn<QString>("root");  // the install prefix: bin/, lib/, share/ below it
    QTest::newRow("cmake --install --prefix") << prefix;
    QTest::newRow(".deb unpacked") << debRoot + QStringLiteral("/usr");
}

// Starts the installed program, waits for lamp writes, then looks at which libraries the live
// process has mapped. The process must still run at that point, so terminate() comes last.
void InstalledTest::playsFromItsInstalledPlace()
{
    QFETCH(QString, root);
    LumoraRun run;
    QCOMPARE(run.setUpError(), QString());
    std::uint64_t cursor = run.cursor();
    QCOMPARE(run.start(root + QStringLiteral("/bin/lumora")), QString());

    // It steps: the engine thread writes the lamps through the driver library.
    const std::vector<dlportio::RegisterWrite> writes = run.waitForDataWrites(cursor, 3, 5000);
    QCOMPARE(int(writes.size()), 3);
    // The library it loaded is its install's own, not one of the build tree's.
    const QString library =
        QFileInfo(root + QStringLiteral("/" LUMORA_INSTALL_LIBRARYDIR "/libDLPortIO.so")).canonicalFilePath();
    // canonicalFilePath() resolves symbolic links, as the kernel's map list does, and is empty for
    // a missing file. Since every text contains the empty string, the search below would pass for
    // a missing library without this check.
    QVERIFY2(!library.isEmpty(), "no driver library in the install");
    QFile maps(QStringLiteral("/proc/%1/maps").arg(run.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromUtf8(maps.readAll());
    QVERIFY2(mapped.contains(library), qPrintable(library + QStringLiteral(" is not loaded")));
    // The search is for the build folder's path anywhere in the list, so it also catches libraries
    // other than the driver that were found through a path left from the build.
    QVERIFY2(!mapped.contains(QStringLiteral(LUMORA_BUILD_DIR)), "something of the build tree is loaded");

    QCOMPARE(run.terminate(), QString());
}

void InstalledTest::answersItsVersion()
{
    QFETCH(QString, root);
    const ProgramAnswer answer = runWithoutDisplay(root + QStringLiteral("/bin/lumora"), {QStringLiteral("--version")});
    QCOMPARE(answer.exitCode, 0);
    // The whole output is compared, so an additional line or a missing line end fails as well.
    QCOMPARE(answer.out, QStringLiteral("lumora " LUMORA_PROJECT_VERSION "\n"));
}

void InstalledTest::filesInTheirPlaces()
{
    QFETCH(QString, root);
    const QDir installed(root);
    // isExecutable() is false for a missing file, so this checks presence and permission together.
    for (const char *tool : {"bin/lumora", "bin/lumora-panel", "bin/lumora-port"})
        QVERIFY2(QFileInfo(installed.filePath(QLatin1String(tool))).isExecutable(), tool);

    // The driver menu entry of the installed program finds the installed folder.
    const DriverInstallFiles driver = driverInstallFiles(installed.filePath(QStringLiteral("bin")));
    // The paths are compared as text: driverInstallFiles() has to turn the bin folder into its
    // neighbour share/ without leaving a ".." in the result.
    QCOMPARE(driver.installer, installed.filePath(QStringLiteral("share/lumora/driver/linux/install-ppdev.sh")));
    QVERIFY2(QFileInfo(driver.installer).isExecutable(), qPrintable(driver.installer));
    QVERIFY2(QFileInfo::exists(driver.notes), qPrintable(driver.notes));

    // The menu entry starts an installed program and names an installed icon.
    const QString desktopFile = installed.filePath(QStringLiteral("share/applications/lumora.desktop"));
    const CommandResult valid = runCommand(QStringLiteral("desktop-file-validate"), {desktopFile});
    // desktop-file-validate can print warnings and hints and still exit with 0, so its output has
    // to be empty too.
    QVERIFY2(valid.exitCode == 0 && valid.output.isEmpty(), qPrintable(valid.output));
    // A desktop entry has the group and key form of an INI file, so QSettings can read it, with
    // the group name before the slash.
    const QSettings entry(desktopFile, QSettings::IniFormat);
    const QString exec = entry.value(QStringLiteral("Desktop Entry/Exec")).toString();
    // Only the first word of Exec is the program; arguments after it are cut off, so "lumora
    // --option" would be looked up as bin/lumora.
    QVERIFY2(QFileInfo(installed.filePath(QStringLiteral("bin/") + exec.section(QLatin1Char(' '), 0, 0))).isExecutable(),
             qPrintable(exec));
    // Icon holds a theme name without folder or suffix; both are added to get the file.
    const QString icon = entry.value(QStringLiteral("Desktop Entry/Icon")).toString();
    const QString iconFile = installed.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/") + icon
                                                + QStringLiteral(".svg"));
    QFile svg(iconFile);
    QVERIFY2(svg.open(QIODevice::ReadOnly), qPrintable(iconFile));
    QVERIFY(svg.readAll().contains("<svg"));
}

// Three programs in two installs make six rows, named like "lumora, .deb". The page path of the
// first is the prefix followed by /share/man/man1/lumora.1.gz.
void InstalledTest::manualPagesSayWhatTheProgramsDo_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("nameLine");  // the page's NAME line, as man shows it
    QTest::addColumn<QString>("fromHelp");  // a part of the program's own --help
    struct Program
    {
        const char *name;
        const char *nameLine;
        const char *fromHelp;
    };
    const Program programs[] = {
        {"lumora", "lumora - lamp and LED effects on the parallel port and on DMX outputs", "--audio-file"},
        {"lumora-panel", "lumora-panel - virtual front panel for Lumora's simulated port", "--print-port"},
        {"lumora-port", "lumora-port - look at and play Lumora's port from a terminal", "dmx --listen"},
    };
    const QList<QPair<QString, QString>> roots{{QStringLiteral("cmake --install"), prefix},
                                               {QStringLiteral(".deb"), debRoot + QStringLiteral("/usr")}};
    for (const auto &[layout, root] : roots) {
        for (const Program &program : programs) {
            QTest::addRow("%s, %s", program.name, qPrintable(layout))
                << QStringLiteral("%1/share/man/man1/%2.1.gz").arg(root, QLatin1String(program.name))
                << QString::fromUtf8(program.nameLine) << QString::fromUtf8(program.fromHelp);
        }
    }
}

// Each page, compressed in man1, shows its program's name line and its help,
// in English, whatever language the build machine's settings or locale chose.
void InstalledTest::manualPagesSayWhatTheProgramsDo()
{
    QFETCH(QString, page);
    QFETCH(QString, nameLine);
    QFETCH(QString, fromHelp);

    QProcess man;
    // The inherited environment is kept and only two values are set, since man still needs the
    // rest, such as PATH. LC_ALL overrides the other locale variables. The wide MANWIDTH keeps man
    // from breaking a searched phrase over two lines, where contains() would miss it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
    man.setProcessEnvironment(environment);
    // With -l man formats the given file instead of searching its manual path, so a page of the
    // same name installed on the system cannot be shown by mistake.
    man.start(QStringLiteral("man"), {QStringLiteral("-l"), page});
    QVERIFY(man.waitForFinished(30000));
    const QString shown = QString::fromUtf8(man.readAllStandardOutput());
    QVERIFY2(man.exitStatus() == QProcess::NormalExit && man.exitCode() == 0,
             qPrintable(QString::fromUtf8(man.readAllStandardError())));
    // The heading, the indent of seven spaces and the line end are part of the search, so the name
    // line must match from its start to its end.
    QVERIFY2(shown.contains(QStringLiteral("NAME\n       ") + nameLine + QLatin1Char('\n')), qPrintable(shown));
    QVERIFY2(shown.contains(fromHelp), qPrintable(shown));
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    QVERIFY2(!shown.contains(cyrillic), qPrintable(shown));
}

// Compares the complete file list of the package in both directions: a missing file fails, and so
// does an extra one. A newly installed file therefore has to be added to the expected list, unless
// it belongs to the driver folder.
void InstalledTest::debHoldsTheProgramAndNothingElse()
{
    QStringList files;
    QDirIterator it(debRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Cutting off debRoot leaves the path as it would be on the system, with its leading slash,
    // for example /usr/bin/lumora.
    while (it.hasNext())
        files << it.next().mid(debRoot.size());
    files.sort();
    QStringList expected{
        "/usr/bin/lumora", "/usr/bin/lumora-panel", "/usr/bin/lumora-port",
        "/usr/" LUMORA_INSTALL_LIBRARYDIR "/libDLPortIO.so",
        "/usr/" LUMORA_INSTALL_LIBRARYDIR "/liblumora-soundsync.so",
        "/usr/" LUMORA_INSTALL_LIBRARYDIR "/lumora-remote.so",
        "/usr/share/applications/lumora.desktop",
        "/usr/share/doc/lumora/changelog.gz", "/usr/share/doc/lumora/copyright",
        "/usr/share/icons/hicolor/scalable/apps/lumora.svg", "/usr/share/lintian/overrides/lumora",
        "/usr/share/man/man1/lumora.1.gz", "/usr/share/man/man1/lumora-panel.1.gz",
        "/usr/share/man/man1/lumora-port.1.gz"};
    // The whole driver folder, whatever it holds.
    const QString driverSource = QStringLiteral(LUMORA_SOURCE_DIR "/driver");
    // Read from the source tree, so a file added there is expected in the package without a change
    // here: linux/install-ppdev.sh becomes /usr/share/lumora/driver/linux/install-ppdev.sh.
    QDirIterator driverFiles(driverSource, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (driverFiles.hasNext())
        expected << QStringLiteral("/usr/share/lumora/driver") + driverFiles.next().mid(driverSource.size());
    // The directory iterator promises no order, so both lists are sorted before they are compared.
    expected.sort();
    QCOMPARE(files, expected);
}

void InstalledTest::debDependsOnWhatTheProgramLinks()
{
    const CommandResult depends =
        runCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), QStringLiteral(LUMORA_DEB), QStringLiteral("Depends")});
    QCOMPARE(depends.exitCode, 0);
    // An entry such as " libc6 (>= N)" is trimmed and cut at its first space, which leaves
    // "libc6". contains() then compares whole names, not parts of them.
    QStringList packages;  // the names alone, without their versions
    for (const QString &entry : depends.output.split(QLatin1Char(',')))
        packages.append(entry.trimmed().section(QLatin1Char(' '), 0, 0));
    // libxcb1: whether the display answers; qt6-translations-l10n: Qt's own
    // texts in Russian, which nothing links.
    for (const char *package : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libxcb1",
                                "qt6-translations-l10n"})
        QVERIFY2(packages.contains(QLatin1String(package)), qPrintable(depends.output));
}

// The guiless main makes a QCoreApplication, so the test process itself needs no display. The moc
// file is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(InstalledTest)
#include "tst_installed.moc"
