// The port that libDLPortIO.so takes in a fresh process, and what it does when
// that port cannot be used: a probe process per case, since the library
// decides once per process.

#include "tests/port/probeortool.h"
#include "tests/port/udpreceiver.h"
#include "tests/support/fakesystem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The probe's port accesses: write data and control, read all three back.
const QStringList accesses{"w888=90", "w890=4", "r888", "r890", "r889"};

// Tries a real open on each parport* node, so a node that exists but refuses this user counts as
// no port. The first one that opens settles it, and its descriptor is closed before returning, so
// the test does not hold the device itself.
bool hostHasOpenableParallelPort()
{
    // QDir::System is what lets device nodes into the listing; they are neither regular files nor
    // directories.
    for (const QString &name : QDir("/dev").entryList({"parport*"}, QDir::System)) {
        const int fd = ::open(QFile::encodeName("/dev/" + name).constData(), O_RDWR | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name without that ending, which then runs once per row, so the column names
// here and the QFETCH names there must agree.
class LibraryChoiceTest : public QObject
{
    Q_OBJECT

private slots:
    void portInAFreshProcess_data();
    void portInAFreshProcess();
    void defaultIsTheRuntimeDirectory();
    void configurationThatIsNoRegularFile_data();
    void configurationThatIsNoRegularFile();
};

void LibraryChoiceTest::portInAFreshProcess_data()
{
    // %D stands for the test's temporary directory.
    QTest::addColumn<QString>("variable");        // DLPORTIO_PORT, "<unset>" for none
    QTest::addColumn<QString>("config");          // port.conf, empty for none
    QTest::addColumn<QString>("usedFile");        // the simulated port written, empty: none
    QTest::addColumn<QStringList>("stderrWords"); // all in one stderr line; empty: no stderr
    QTest::addColumn<QStringList>("reads");

    // 888 and 890 give back what the probe wrote, 90 and 4. 889 is never written and reads 127
    // here as well as on a dead port, so only the first two values tell the cases apart.
    const QStringList simulatedReads{"r888=90", "r890=4", "r889=127"};
    // An unreachable port: nothing there, and no key pressed.
    const QStringList deadReads{"r888=255", "r890=255", "r889=127"};
    const QString unset = "<unset>";

    QTest::newRow("missing device by the variable")
        << "/dev/parport7" << "" << "" << QStringList{"/dev/parport7", "ppdev", "group lp"} << deadReads;
    QTest::newRow("missing device by the config file")
        << unset << "port=/dev/parport7\n" << "" << QStringList{"/dev/parport7", "ppdev", "group lp"}
        << deadReads;
    // The two settings name different files, so the file left behind shows which setting won.
    QTest::newRow("variable over config file")
        << "sim:%D/variable.sim" << "port=sim:%D/config.sim\n" << "variable.sim" << QStringList{}
        << simulatedReads;
    QTest::newRow("config file without variable")
        << unset << "port=sim:%D/config.sim\n" << "config.sim" << QStringList{} << simulatedReads;
    QTest::newRow("invalid variable, then config file")
        << "lpt1" << "port=sim:%D/config.sim\n" << "config.sim" << QStringList{"DLPORTIO_PORT", "lpt1"}
        << simulatedReads;
    // 40000 lies above the limit of 32767. The rejected variable costs one line on standard error
    // and the choice moves on to the config file.
    QTest::newRow("malformed Art-Net setting, then config file")
        << "artnet:10.0.0.1?universe=40000" << "port=sim:%D/config.sim\n" << "config.sim"
        << QStringList{"DLPORTIO_PORT", "universe must be a whole number from 0 to 32767", "the form is artnet:HOST"}
        << simulatedReads;
    // The first part is valid by itself, yet variable.sim must not appear: one bad part (300 is
    // over 200) rejects the whole combination.
    QTest::newRow("malformed part of a combination, then config file")
        << "sim:%D/variable.sim+sacn:multicast?priority=300" << "port=sim:%D/config.sim\n" << "config.sim"
        << QStringList{"in sacn:multicast?priority=300", "priority must be a whole number from 0 to 200"}
        << simulatedReads;
    // link.sim points to target.sim, which does not exist. The empty file column therefore also
    // demands that nothing was created through the link.
    QTest::newRow("simulated port through a symbolic link")
        << "sim:%D/link.sim" << "" << "" << QStringList{"link.sim", "symbolic link"} << deadReads;
    QTest::newRow("simulated port in a missing directory")
        << "sim:%D/no/such/dir/port.sim" << "" << "" << QStringList{"port.sim", "No such file"} << deadReads;
}

void LibraryChoiceTest::portInAFreshProcess()
{
    QFETCH(QString, variable);
    QFETCH(QString, config);
    QFETCH(QString, usedFile);
    QFETCH(QStringList, stderrWords);
    QFETCH(QStringList, reads);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    // Made for every row, though only one uses it. The link dangles, so the listing of *.sim files
    // at the end leaves it out.
    QVERIFY(QFile::link(dir.filePath("target.sim"), dir.filePath("link.sim")));
    QVERIFY(QDir(dir.path()).mkpath("config/DLPortIO"));
    if (!config.isEmpty()) {
        QFile file(dir.filePath("config/DLPortIO/port.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config.replace("%D", dir.path()).toUtf8());
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both directories point into the temporary one, so the settings of the user who runs the test
    // play no part, and a simulated port made by default would land where the listing below finds
    // it.
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    environment.insert("XDG_RUNTIME_DIR", dir.path());
    // The environment is a copy of the test's own; without this, a variable set there would reach
    // the rows meant to run with none.
    environment.remove("DLPORTIO_PORT");
    if (variable != "<unset>")
        environment.insert("DLPORTIO_PORT", variable.replace("%D", dir.path()));

    const ProbeRun run = runProbe(environment, accesses);
    QCOMPARE(run.exitCode, 0);
    // The first two lines answer the writes w888=90 and w890=4; the three reads follow.
    QCOMPARE(run.out.mid(2), reads);
    // This count also guards first() in the loop: when words are expected, there is exactly one
    // line to search.
    QCOMPARE(run.errors.size(), stderrWords.isEmpty() ? 0 : 1);
    for (const QString &word : stderrWords)
        QVERIFY2(run.errors.first().contains(word), qPrintable(run.errors.first()));

    // Comparing the whole listing catches stray files too, such as DLPortIO.sim from a fallback to
    // the default port in the rows that expect no file.
    const QStringList simulatedFiles = QDir(dir.path()).entryList({"*.sim"}, QDir::Files);
    QCOMPARE(simulatedFiles, usedFile.isEmpty() ? QStringList{} : QStringList{usedFile});
}

void LibraryChoiceTest::defaultIsTheRuntimeDirectory()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DLPORTIO_PORT");
    // This directory is never created, so there is no port.conf to find and the choice is left to
    // the default.
    environment.insert("XDG_CONFIG_HOME", dir.filePath("no-config"));
    environment.insert("XDG_RUNTIME_DIR", dir.path());

    const ProbeRun run = runProbe(environment, accesses);
    QCOMPARE(run.exitCode, 0);

    const QString defaultFile = dir.filePath("DLPortIO.sim");
    if (hostHasOpenableParallelPort()) {
        // A real port comes before the simulated one; the probe wrote to it.
        QVERIFY2(!QFile::exists(defaultFile), "the simulated port was taken although a real port is there");
        return;
    }
    QVERIFY2(QFile::exists(defaultFile), "no simulated port in XDG_RUNTIME_DIR");
    struct stat info{};
    QCOMPARE(stat(QFile::encodeName(defaultFile).constData(), &info), 0);
    // The mask strips the file type bits: 0100600 & 0777 is 0600, read and write for the owner
    // alone.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QCOMPARE(run.out.mid(2), QStringList({"r888=90", "r890=4", "r889=127"}));
}

void LibraryChoiceTest::configurationThatIsNoRegularFile_data()
{
    // %C stands for port.conf, %S for the default simulated port, %D for
    // the test's directory, %P for a UDP port where the test receives.
    QTest::addColumn<QString>("kind");           // what port.conf is: "fifo" or "directory"
    QTest::addColumn<QString>("program");        // "probe" or "lumora-port"
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("variable");       // DLPORTIO_PORT, empty: unset
    QTest::addColumn<QStringList>("errors");     // every line of standard error
    QTest::addColumn<QStringList>("printed");    // lines that standard output must have

    // The placeholders stay in the rows because the paths and the UDP port exist only once the
    // test itself runs; filledIn puts them in there.
    const QString fifoLine = "DLPortIO: %C is a FIFO, not a regular file; going on without it";
    QTest::newRow("FIFO: the choice goes on without it")
        << "fifo" << "probe" << QStringList{"w888=90", "r888", "state"} << "" << QStringList{fifoLine}
        << QStringList{"r888=90", "state:setting=sim:%S", "state:source=automatic"};
    // Two lines are expected, in this order: one for the setting that could not be read, one for
    // the CID that could not be kept.
    QTest::newRow("FIFO: the sACN output keeps no CID in it")
        << "fifo" << "probe" << QStringList{"w888=90", "r888"} << "sacn:127.0.0.1:%P"
        << QStringList{fifoLine, "DLPortIO: cannot keep the sACN CID in %C: it is a FIFO, not a regular file; "
                                 "receivers see a new source at each start"}
        << QStringList{"w888=90", "r888=90"};
    // The probe makes no port access here, so standard error stays empty and the refusal comes
    // back in the printed result of the store.
    QTest::newRow("FIFO: no choice is stored in it")
        << "fifo" << "probe" << QStringList{"store=sim:%D/chosen.sim"} << "" << QStringList{}
        << QStringList{"store=-1:not stored: %C is a FIFO, not a regular file"};
    QTest::newRow("FIFO: lumora-port outputs goes on without it")
        << "fifo" << "lumora-port" << QStringList{"outputs"} << "" << QStringList{fifoLine}
        << QStringList{"chosen: sim:%S (the default (no parallel port found))"};
    QTest::newRow("directory: the choice goes on without it")
        << "directory" << "probe" << QStringList{"w888=90", "r888", "state"} << ""
        << QStringList{"DLPortIO: %C is a directory, not a regular file; going on without it"}
        << QStringList{"r888=90", "state:source=automatic"};
}

void LibraryChoiceTest::configurationThatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, variable);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, printed);

    FakeSystem system;
    QVERIFY(system.make());
    QVERIFY(QDir(system.dir.path()).mkpath("config/DLPortIO"));
    const QByteArray config = QFile::encodeName(system.configFile());
    // Both calls return 0 on success and fail if the path already exists, so only its parent
    // directory is made beforehand.
    QCOMPARE(kind == "fifo" ? mkfifo(config.constData(), 0600) : mkdir(config.constData(), 0700), 0);
    UdpReceiver receiver;
    // Takes the list by value because replaceInStrings changes it in place; the fetched row stays
    // as it was.
    const auto filledIn = [&](QStringList lines) {
        return lines.replaceInStrings("%C", system.configFile())
            .replaceInStrings("%S", system.defaultSimFile())
            .replaceInStrings("%D", system.dir.path())
            .replaceInStrings("%P", QString::number(receiver.port()));
    };
    QProcessEnvironment environment = system.environment();
    if (!variable.isEmpty())
        environment.insert("DLPORTIO_PORT", filledIn({variable}).first());

    // Each ends by itself well within its time: nothing waits for a writer
    // to open the FIFO.
    const ProbeRun run = runProbeOrTool(program, filledIn(arguments), environment, 5000);
    QCOMPARE(run.exitCode, 0);
    // Standard error must match line for line, whereas standard output only has to contain the
    // expected lines.
    QCOMPARE(run.errors, filledIn(errors));
    for (const QString &line : filledIn(printed))
        QVERIFY2(run.out.contains(line), qPrintable(line + " not in:\n" + run.out.join('\n')));

    // Left as it was.
    struct stat info{};
    // lstat looks at the entry itself, without following a link, so a regular file or a link put
    // in its place would fail the type check.
    QCOMPARE(lstat(config.constData(), &info), 0);
    QVERIFY(kind == "fifo" ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode));
}

// The guiless main sets up a QCoreApplication, so no display is needed. The moc include after it
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(LibraryChoiceTest)
#include "tst_librarychoice.moc"
