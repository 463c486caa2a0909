// What libDLPortIO.so tells a program: the output it plays and why, a real
// port it could not use, a setting it passed over, the outputs there are and
// why some cannot be used, and a choice stored for the next start. Real ports
// and USB-DMX interfaces are played by a /dev, /proc and /sys of the test's
// own (DLPORTIO_TEST_DEV_DIR, DLPORTIO_TEST_PROC_DIR, DLPORTIO_TEST_SYS_DIR):
// a node this user may not open, a port the kernel has without a node (no
// ppdev), a port the printer driver holds.

#include "tests/port/flockholder.h"
#include "tests/port/proberun.h"
#include "tests/port/udpreceiver.h"
#include "tests/support/fakesystem.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The reads come back in the order of the accesses: 888, 890, 889. Port 889 reads 127 in both
// lists, so only the first two tell the simulated port, which gives back the 90 and 4 just
// written, from no port access, which reads 255.
const QStringList simulatedReads{"r888=90", "r890=4", "r889=127"};
const QStringList deadReads{"r888=255", "r890=255", "r889=127"};
const QStringList accesses{"w888=90", "w890=4", "r888", "r890", "r889", "state"};

// Keeps the answers to the r accesses and drops those of the writes and of "state", going by the
// first letter alone. An access whose output also began with "r" would end up in the comparison.
QStringList reads(const QStringList &out)
{
    QStringList found;
    for (const QString &line : out) {
        if (line.startsWith('r'))
            found << line;
    }
    return found;
}

// "key=value" expectations, with %N for parport0's node and %D for the
// test's /dev.
QStringList filledIn(QStringList lines, const FakeSystem &system)
{
    // The list is taken by value, so the replacement in place changes a copy and the caller's
    // expectations keep their placeholders. %D here is the dev folder; in the tests that store a
    // choice it stands for the test's whole folder instead.
    for (QString &line : lines)
        line.replace("%N", system.node()).replace("%D", system.dir.filePath("dev"));
    return lines;
}

// The forms a setting may take, as the library lists them in form=.
const QString everyForm = "OUTPUT+OUTPUT, sim, sim:/path, artnet:HOST, sacn:HOST, sacn:multicast, "
                          "dmxusb:/dev/ttyUSBn, /dev/parportN";
// These texts are compared whole with what the library prints, so a change of the library's
// wording has to be made here too. They hold "=" signs themselves, which is why the tests cut an
// expectation at its first "=" only.
const QString artNetForm = "artnet:HOST[:PORT][?universe=U&channel=C&level=L&indicators=1]";
const QString sacnForm = "sacn:HOST|multicast[:PORT][?universe=U&channel=C&level=L&priority=P&indicators=1]";

} // namespace

// Qt Test runs the slots in the order declared, and a test with a _data slot once for each row.
// Each test makes a FakeSystem of its own. All but the last run the library in probe processes,
// where each start is a fresh one; textsFollowSnprintf loads it into the test itself and changes
// the test's own environment, which stays changed, so it stands last.
class LibraryStateTest : public QObject
{
    Q_OBJECT

private slots:
    void realPortThatCannotBePlayed_data();
    void realPortThatCannotBePlayed();
    void passedOverSettingSaysWhy_data();
    void passedOverSettingSaysWhy();
    void listsEveryOutput();
    void listingSaysWhyWithTheArguments_data();
    void listingSaysWhyWithTheArguments();
    void storedChoiceIsTheNextStartsChoice_data();
    void storedChoiceIsTheNextStartsChoice();
    void storedThroughSymbolicLinks_data();
    void storedThroughSymbolicLinks();
    void storesAndSacnCidsRacingKeepBoth();
    void writersLockHeldByAnotherIsNotWaitedFor_data();
    void writersLockHeldByAnotherIsNotWaitedFor();
    void textsFollowSnprintf();
};

// The values of a row are streamed in the order of the columns. "fallback" is false for two
// different reasons: the variable names the port, so nothing takes its place, or there is no port
// at all, so the simulated one replaces nothing.
void LibraryStateTest::realPortThatCannotBePlayed_data()
{
    QTest::addColumn<QString>("node");       // none, forbidden, regular or directory
    QTest::addColumn<bool>("kernelPort");    // /proc/sys/dev/parport/parport0 exists
    QTest::addColumn<QString>("active");     // its active device, "" for none
    QTest::addColumn<bool>("byVariable");    // DLPORTIO_PORT names the node
    QTest::addColumn<QString>("reason");     // "" when nothing is wrong
    QTest::addColumn<QStringList>("arguments");  // the reason's, as key=value; %N: the node
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<QStringList>("stderrWords");  // %N: the node; empty: nothing on stderr

    QTest::newRow("not in group lp: the simulated port plays, and says why")
        << "forbidden" << true << "" << false << "no-permission"
        << QStringList{"device=%N", "group=lp", "system-error=Permission denied"} << true
        << QStringList{"%N", "group lp", "sudo adduser $USER lp", "Playing the simulated port"};
    QTest::newRow("ppdev not loaded: the simulated port plays, and says why")
        << "none" << true << "" << false << "no-ppdev-module"
        << QStringList{"device=%N", "system-error=No such file or directory"} << true
        << QStringList{"%N", "modprobe ppdev", "Playing the simulated port"};
    // The node is a regular file that would open, so the reason can only come from the active
    // device under /proc. The same node without a kernel port, in the next row, gets as far as the
    // claim.
    QTest::newRow("held by the printer driver: the simulated port plays, and says who")
        << "regular" << true << "lp0" << false << "held-by" << QStringList{"device=%N", "holder=lp0"} << true
        << QStringList{"%N", "held by lp0", "Playing the simulated port"};
    // A regular file opens but answers no parallel port ioctl, hence the system's "Inappropriate
    // ioctl for device". This reaches the failure after a successful open without any hardware.
    QTest::newRow("a node that is no port: the claim fails, the simulated port plays")
        << "regular" << false << "" << false << "cannot-claim"
        << QStringList{"device=%N", "system-error=Inappropriate ioctl for device"} << true
        << QStringList{"cannot claim", "%N", "Playing the simulated port"};
    // A directory cannot be opened for writing, whoever runs the test, so this gives an open error
    // that is neither a missing node nor a missing permission.
    QTest::newRow("a node that does not open: the simulated port plays")
        << "directory" << false << "" << false << "cannot-open"
        << QStringList{"device=%N", "system-error=Is a directory"} << true
        << QStringList{"cannot open", "%N", "Is a directory", "Playing the simulated port"};
    // The same fixture as the held row above, but named by DLPORTIO_PORT: the reason is the same,
    // while the simulated port must not step in. The two rows together pin down that only an
    // automatic choice falls back.
    QTest::newRow("held, named by the variable: refused at once, no port access")
        << "regular" << true << "lp0" << true << "held-by" << QStringList{"device=%N", "holder=lp0"} << false
        << QStringList{"%N", "held by lp0", "until the program is started again"};
    QTest::newRow("forbidden, named by the variable: no port access")
        << "forbidden" << true << "" << true << "no-permission"
        << QStringList{"device=%N", "group=lp", "system-error=Permission denied"} << false
        << QStringList{"%N", "group lp", "until the program is started again"};
    // The empty word list stands for an empty stderr, and the empty reason is not compared: with
    // neither a fallback nor a refused port, the test looks at no reason.
    QTest::newRow("no parallel port at all: the simulated port, nothing said")
        << "none" << false << "" << false << "" << QStringList{} << false << QStringList{};
}

// Makes the port the row describes, runs one probe that writes, reads and asks for the state, and
// then checks the same outcome from three sides: the values read, the line on stderr and the state
// a program can ask for.
void LibraryStateTest::realPortThatCannotBePlayed()
{
    QFETCH(QString, node);
    QFETCH(bool, kernelPort);
    QFETCH(QString, active);
    QFETCH(bool, byVariable);
    QFETCH(QString, reason);
    QFETCH(QStringList, arguments);
    QFETCH(bool, fallback);
    QFETCH(QStringList, stderrWords);

    FakeSystem system;
    QVERIFY(system.make());
    QVERIFY(system.addNode(node));
    if (kernelPort)
        QVERIFY(system.addKernelPort(active));
    QProcessEnvironment environment = system.environment();
    if (byVariable)
        environment.insert("DLPORTIO_PORT", system.node());

    const ProbeRun run = runProbe(environment, accesses);
    QCOMPARE(run.exitCode, 0);
    // In these rows the variable only ever names a port that cannot be used, so its presence alone
    // decides between the simulated port and none.
    const bool playsSimulated = !byVariable;
    QCOMPARE(reads(run.out), playsSimulated ? simulatedReads : deadReads);
    // The simulated port's file shows whether it really played. With a port named by the variable
    // the file must be absent, so a simulated port that ran unnoticed beside the refused one would
    // be caught.
    QCOMPARE(QFile::exists(system.defaultSimFile()), playsSimulated);

    // One line, naming the device and the fix.
    QCOMPARE(run.errors.size(), stderrWords.isEmpty() ? 0 : 1);
    // Each word is copied because %N is filled in on it. Taking the first error line is sound
    // here: the size check above has returned already if there were words to look for but no line.
    for (QString word : stderrWords) {
        word.replace("%N", system.node());
        QVERIFY2(run.errors.first().contains(word), qPrintable(run.errors.first()));
    }
    // Any program may load the library: its line names no program's menu
    // (Lumora names its own, in its own language).
    QVERIFY2(!run.errors.join('\n').contains("menu") && !run.errors.join('\n').contains(QString("«")),
             qPrintable(run.errors.join('\n')));

    // What a program learns of it.
    QCOMPARE(run.state("usable"), QString(playsSimulated ? "1" : "0"));
    QCOMPARE(run.state("fallback"), QString(fallback ? "1" : "0"));
    // Three cases meet here. After a fallback the setting is the simulated port's and the real one
    // stands under the fallback- keys; a refused port stays the setting, with its reason under the
    // plain key; with no port at all neither branch applies.
    if (fallback) {
        QCOMPARE(run.state("setting"), "sim:" + system.defaultSimFile());
        QCOMPARE(run.state("fallback-from"), system.node());
        QCOMPARE(run.state("fallback-reason"), reason);
        QVERIFY(run.state("fallback-detail").contains(system.node()));
    } else if (!playsSimulated) {
        QCOMPARE(run.state("setting"), system.node());
        QCOMPARE(run.state("reason"), reason);
    }
    // The reason's arguments, beside it.
    for (const QString &argument : filledIn(arguments, system)) {
        // For example "holder=lp0" gives the key "fallback-holder" after a fallback, and the
        // comparison is of "fallback-holder=lp0" with the state's value. Comparing key and value
        // together makes a failure name the key.
        const QString key = (fallback ? "fallback-" : "") + argument.section('=', 0, 0);
        QCOMPARE(key + '=' + run.state(key), (fallback ? "fallback-" : "") + argument);
    }
    if (reason == "held-by")
        QCOMPARE(run.state(fallback ? "fallback-holder" : "holder"), active);
}

// "passedOver" is also the prefix of the state's keys: a row with "stored" is checked against
// stored-reason, stored-detail and stored-address or stored-form.
void LibraryStateTest::passedOverSettingSaysWhy_data()
{
    QTest::addColumn<QString>("variable");  // DLPORTIO_PORT, "" unset
    QTest::addColumn<QString>("config");    // the configuration file, "" none
    QTest::addColumn<QString>("passedOver");  // environment or stored
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("DLPORTIO_PORT names a host, not an address")
        << "artnet:node.local" << "" << "environment" << "not-ipv4"
        << QStringList{"address=node.local", "form=" + artNetForm};
    // The stored setting is a good one, so only the variable may be reported. As "lpt1" belongs to
    // no driver, the form lists what every driver takes; the rows with a known driver get that
    // driver's form alone.
    QTest::newRow("DLPORTIO_PORT that no driver takes")
        << "lpt1" << "port=sim:%D/../stored.sim\n" << "environment" << "bad-setting"
        << QStringList{"form=" + everyForm};
    // The driver is recognised and only its universe is wrong: sACN universes end at 63999. So the
    // reason is the general bad-setting, but with the sACN form.
    QTest::newRow("a stored universe out of range")
        << "" << "port=sacn:multicast?universe=70000\n" << "stored" << "bad-setting"
        << QStringList{"form=" + sacnForm};
    // One bad part is enough to pass over the whole combination, and the arguments name that part,
    // 1.2.3, not the combination.
    QTest::newRow("a stored combination with a bad part")
        << "" << "port=sim+artnet:1.2.3\n" << "stored" << "not-ipv4"
        << QStringList{"address=1.2.3", "form=" + artNetForm};
}

// The setting that the library passed over is named with why, beside the
// output it plays instead.
void LibraryStateTest::passedOverSettingSaysWhy()
{
    QFETCH(QString, variable);
    QFETCH(QString, config);
    QFETCH(QString, passedOver);
    QFETCH(QString, reason);
    QFETCH(QStringList, arguments);

    FakeSystem system;
    QVERIFY(system.make());
    QProcessEnvironment environment = system.environment();
    if (!variable.isEmpty())
        environment.insert("DLPORTIO_PORT", variable);
    // The folder has to be made first, since opening a QFile creates no folders. The file goes out
    // of scope at the end of this block, which closes it and writes out its buffer before the
    // probe reads it.
    if (!config.isEmpty()) {
        QVERIFY(QDir(system.dir.path()).mkpath("config/DLPortIO"));
        QFile file(system.configFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config.replace("%D", system.dir.filePath("dev")).toUtf8());
    }

    const ProbeRun run = runProbe(environment, {"state"});
    QCOMPARE(run.exitCode, 0);
    // A setting passed over does not leave the program without an output: something else plays in
    // each of these rows.
    QCOMPARE(run.state("usable"), QString("1"));
    QCOMPARE(run.state(passedOver + "-reason"), reason);
    QVERIFY(!run.state(passedOver + "-detail").isEmpty());
    QVERIFY(run.state(passedOver + "-detail") != "<none>");
    for (const QString &argument : arguments) {
        // "address=node.local" with "environment" is looked up as "environment-address". A form
        // keeps its own "=" signs, as only the part before the first one becomes the key.
        const QString key = passedOver + '-' + argument.section('=', 0, 0);
        QCOMPARE(key + '=' + run.state(key), passedOver + '-' + argument);
    }
    // Just one of the two settings is wrong in each row, so the other source must report nothing.
    // This catches a reason filed under the wrong source.
    const QString other = passedOver == "environment" ? "stored" : "environment";
    QCOMPARE(run.state(other + "-reason"), QString("<none>"));
}

// Lists the outputs twice in one process, with a write between, as only the first access makes an
// output play. The printed lines are split at that write and both halves go through the same
// checks, differing in "playing" alone.
void LibraryStateTest::listsEveryOutput()
{
    FakeSystem system;
    QVERIFY(system.make());
    QVERIFY(system.addNode("forbidden"));
    QVERIFY(system.addKernelPort(""));
    // Port 2 is known to the kernel, but without ppdev it has no node.
    QVERIFY(QDir(system.dir.path()).mkpath("proc/sys/dev/parport/parport2"));

    const ProbeRun run = runProbe(system.environment(), {"list", "w888=1", "list"});
    QCOMPARE(run.exitCode, 0);
    // Before the first access nothing plays; after it the simulated port does.
    const int access = run.out.indexOf("w888=1");
    // An index of -1 would mean that the write was not answered, and 0 that the first listing
    // printed nothing; either would make the split below meaningless.
    QVERIFY(access > 0);

    struct Listed { QString setting, driver, usable, playing, reason; };
    // A "setting=" line opens a new record and the lines after it fill that record until the next
    // one. "list:driver=sim" loses 5 characters, then the 7 of "driver=", and leaves "sim". Fields
    // it does not know are skipped, and so are fields before the first setting, when there is no
    // record to fill.
    const auto parse = [](const QStringList &lines) {
        QList<Listed> outputs;
        for (const QString &line : lines) {
            const QString field = line.mid(5);  // after "list:"
            if (field.startsWith("setting="))
                outputs.append({field.mid(8), {}, {}, {}, {}});
            else if (!outputs.isEmpty() && field.startsWith("driver="))
                outputs.last().driver = field.mid(7);
            else if (!outputs.isEmpty() && field.startsWith("usable="))
                outputs.last().usable = field.mid(7);
            else if (!outputs.isEmpty() && field.startsWith("playing="))
                outputs.last().playing = field.mid(8);
            else if (!outputs.isEmpty() && field.startsWith("reason="))
                outputs.last().reason = field.mid(7);
        }
        return outputs;
    };
    // The simulated and parallel ports, in the order listed; the network
    // outputs list themselves between them.
    const auto ports = [](const QList<Listed> &outputs) {
        // Filtering keeps the order, so the checks by index below do not depend on how many
        // network outputs the machine running the test has.
        QList<Listed> kept;
        for (const Listed &output : outputs) {
            if (output.driver == "sim" || output.driver == "ppdev")
                kept.append(output);
        }
        return kept;
    };
    const QString sim = "sim:" + system.defaultSimFile();
    const QString port2 = system.dir.filePath("dev/parport2");
    for (const auto &[lines, playing] : {std::pair{run.out.mid(0, access), QString("0")},
                                         std::pair{run.out.mid(access + 1), QString("1")}}) {
        const QList<Listed> listed = parse(lines);
        // Looked for in the full listing, because the filter below drops the network outputs.
        QVERIFY(std::any_of(listed.begin(), listed.end(), [](const Listed &o) { return o.driver == "artnet"; }));
        QVERIFY(std::any_of(listed.begin(), listed.end(), [](const Listed &o) { return o.driver == "sacn"; }));
        const QList<Listed> outputs = ports(listed);
        // The simulated port, parport0 and parport2. There is no parport1, so this also shows that
        // a gap in the numbering does not end the search for ports.
        QCOMPARE(outputs.size(), 3);
        QCOMPARE(outputs[0].setting, sim);
        QCOMPARE(outputs[0].driver, QString("sim"));
        QCOMPARE(outputs[0].usable, QString("1"));
        QCOMPARE(outputs[0].playing, playing);
        QCOMPARE(outputs[1].setting, system.node());
        QCOMPARE(outputs[1].driver, QString("ppdev"));
        QCOMPARE(outputs[1].usable, QString("0"));
        QCOMPARE(outputs[1].reason, QString("no-permission"));
        // The setting is the path the node would have. No such file exists here; the port is known
        // from its /proc folder alone.
        QCOMPARE(outputs[2].setting, port2);
        QCOMPARE(outputs[2].reason, QString("no-ppdev-module"));
    }
}

// "fixture" is a name that the test turns into calls on FakeSystem. Only the arguments a row gives
// are checked, so one the library prints beyond them goes unnoticed.
void LibraryStateTest::listingSaysWhyWithTheArguments_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("setting");  // the output's, %N and %D as in the arguments
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("a parallel port this user may not open")
        << "forbidden node" << "%N" << "no-permission"
        << QStringList{"device=%N", "group=lp", "system-error=Permission denied"};
    QTest::newRow("a parallel port without ppdev")
        << "kernel port only" << "%N" << "no-ppdev-module" << QStringList{"device=%N"};
    QTest::newRow("a parallel port the printer driver holds")
        << "held node" << "%N" << "held-by" << QStringList{"device=%N", "holder=lp0"};
    QTest::newRow("a parallel port node that does not open")
        << "directory node" << "%N" << "cannot-open" << QStringList{"device=%N", "system-error=Is a directory"};
    // With no interface there is no device to name, so the listing has the general form as its
    // setting. It has no placeholder, and filledIn leaves it as it is.
    QTest::newRow("no FTDI interface plugged in")
        << "nothing" << "dmxusb:/dev/ttyUSBn" << "no-ftdi-interface" << QStringList{};
    QTest::newRow("an FTDI interface this user may not open")
        << "forbidden FTDI interface" << "dmxusb:%D/ttyUSB0" << "no-permission"
        << QStringList{"device=%D/ttyUSB0", "group=dialout", "system-error=Permission denied"};
}

// Each output that cannot be used is listed with its reason and the reason's
// arguments, beside the English line.
void LibraryStateTest::listingSaysWhyWithTheArguments()
{
    QFETCH(QString, fixture);
    QFETCH(QString, setting);
    QFETCH(QString, reason);
    QFETCH(QStringList, arguments);

    FakeSystem system;
    QVERIFY(system.make());
    // A name that matches no branch must be "nothing", so a mistyped fixture fails the test and
    // does not run against an empty system. The held node needs both calls: the node to find and
    // the kernel's entry that names its holder.
    if (fixture == "forbidden node")
        QVERIFY(system.addNode("forbidden"));
    else if (fixture == "kernel port only")
        QVERIFY(system.addKernelPort(""));
    else if (fixture == "held node")
        QVERIFY(system.addNode("regular") && system.addKernelPort("lp0"));
    else if (fixture == "directory node")
        QVERIFY(system.addNode("directory"));
    else if (fixture == "forbidden FTDI interface")
        QVERIFY(system.addFtdiInterface("ttyUSB0", true));
    else
        QCOMPARE(fixture, QString("nothing"));

    const ProbeRun run = runProbe(system.environment(), {"list"});
    QCOMPARE(run.exitCode, 0);
    setting = filledIn({setting}, system).first();
    const QMap<QString, QString> found = run.listedOutput(setting);
    // The whole output is shown on failure, since an output that is not found is usually listed
    // under a slightly different setting.
    QVERIFY2(!found.isEmpty(), qPrintable(run.out.join('\n')));
    QCOMPARE(found.value("usable"), QString("0"));
    QCOMPARE(found.value("reason"), reason);
    QVERIFY(!found.value("detail").isEmpty());
    for (const QString &argument : filledIn(arguments, system)) {
        const QString key = argument.section('=', 0, 0);
        QCOMPARE(key + '=' + found.value(key, "<none>"), argument);
    }
}

// "stored" tells whether the choice is accepted. In the refused rows the next setting is what
// applied before: the old file's port, or the automatic choice if there was no file.
void LibraryStateTest::storedChoiceIsTheNextStartsChoice_data()
{
    QTest::addColumn<QString>("variable");   // DLPORTIO_PORT of both starts, "" unset
    QTest::addColumn<QString>("choice");     // %D: the test's directory
    QTest::addColumn<QString>("oldConfig");  // the configuration file before, "" none
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("nextSetting");
    QTest::addColumn<QString>("nextSource");

    QTest::newRow("a new configuration file") << "" << "sim:%D/chosen.sim" << "" << true
                                              << "sim:%D/chosen.sim" << "config-file";
    // The old port line has spaces around "=" and a comment behind it, so it has to be recognised
    // by its key and not by the text "port=". The comment line and the colour line are the rest
    // that must survive.
    QTest::newRow("the port line replaced, the rest kept")
        << "" << "sim:%D/chosen.sim" << "# lamps in the hall\nport = /dev/parport1 # old\ncolour=red\n" << true
        << "sim:%D/chosen.sim" << "config-file";
    QTest::newRow("DLPORTIO_PORT still wins") << "sim:%D/variable.sim" << "sim:%D/chosen.sim" << "" << true
                                              << "sim:%D/variable.sim" << "environment";
    QTest::newRow("a malformed setting of a known driver is refused")
        << "" << "artnet:HOST" << "port=sim:%D/old.sim\n" << false << "sim:%D/old.sim" << "config-file";
    QTest::newRow("a setting no driver takes is refused") << "" << "lpt1" << "port=sim:%D/old.sim\n" << false
                                                         << "sim:%D/old.sim" << "config-file";
    // A "#" after a space starts a comment in this file, as in the "# old" above, so the path
    // would be cut short when read. With no file before, the refusal must leave none behind, and
    // the next start chooses by itself.
    QTest::newRow("a setting that would not read back is refused")
        << "" << "sim:%D/a #b.sim" << "" << false << "sim:%D/runtime/DLPortIO.sim" << "automatic";
}

void LibraryStateTest::storedChoiceIsTheNextStartsChoice()
{
    QFETCH(QString, variable);
    QFETCH(QString, choice);
    QFETCH(QString, oldConfig);
    QFETCH(bool, stored);
    QFETCH(QString, nextSetting);
    QFETCH(QString, nextSource);

    FakeSystem system;
    QVERIFY(system.make());
    const QString dir = system.dir.path();
    choice.replace("%D", dir);
    nextSetting.replace("%D", dir);
    if (!oldConfig.isEmpty()) {
        QVERIFY(QDir(dir).mkpath("config/DLPortIO"));
        QFile file(system.configFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The replacement changes oldConfig itself, so the later comparisons with the file use the
        // text as written, with the paths filled in.
        file.write(oldConfig.replace("%D", dir).toUtf8());
        // 0600 differs from the 0644 expected of a new file, so the check of the mode at the end
        // can tell a kept mode from a fresh one.
        QVERIFY(chmod(QFile::encodeName(system.configFile()).constData(), 0600) == 0);
    }
    QProcessEnvironment environment = system.environment();
    if (!variable.isEmpty())
        environment.insert("DLPORTIO_PORT", variable.replace("%D", dir));

    // This start stores; it plays on meanwhile, as it chose at its start.
    const ProbeRun storing = runProbe(environment, {"store=" + choice});
    QCOMPARE(storing.exitCode, 0);
    QCOMPARE(storing.out.size(), 1);
    QVERIFY2(storing.out.first().startsWith(stored ? "store=0:" : "store=-1:"), qPrintable(storing.out.first()));
    if (stored) {
        QVERIFY2(storing.out.first().contains(system.configFile()), qPrintable(storing.out.first()));
        // The message has to mention DLPORTIO_PORT exactly when it is set, as the stored choice
        // then takes no effect at the next start.
        QCOMPARE(storing.out.first().contains("DLPORTIO_PORT"), !variable.isEmpty());
    }

    // The next start takes it.
    const ProbeRun next = runProbe(environment, {"state"});
    QCOMPARE(next.exitCode, 0);
    QCOMPARE(next.state("setting"), nextSetting);
    QCOMPARE(next.state("source"), nextSource);
    // Both starts run with the same environment, so a variable set for the first one wins in the
    // second as well. The stored choice is still reported beside it, which the next check
    // confirms.
    QCOMPARE(next.state("environment-overrides"), QString(variable.isEmpty() ? "0" : "1"));
    if (stored)
        QCOMPARE(next.state("stored"), choice);

    QFile config(system.configFile());
    // A refused choice may not touch the file: none is created where there was none, and an
    // existing one is the same text as before.
    if (!stored) {
        if (oldConfig.isEmpty()) {
            QVERIFY(!config.exists());
        } else {
            QVERIFY(config.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(config.readAll()), oldConfig);
        }
        return;
    }
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(config.readAll()).split('\n', Qt::SkipEmptyParts);
    // The pattern allows spaces around the key, so an old "port = ..." line left beside the new
    // one would appear as a second match. The new line itself is expected without spaces.
    QCOMPARE(lines.filter(QRegularExpression("^\\s*port\\s*=")), QStringList{"port=" + choice});
    // Lines that mention "port" are left out, since the old port line is meant to go. The others
    // are looked for anywhere in the file; the test through links checks their order too.
    for (const QString &kept : oldConfig.split('\n', Qt::SkipEmptyParts)) {
        if (!kept.contains("port"))
            QVERIFY2(lines.contains(kept), qPrintable(kept));
    }
    struct stat info{};
    QCOMPARE(stat(QFile::encodeName(system.configFile()).constData(), &info), 0);
    // The mask drops the file type bits and leaves the permissions.
    QCOMPARE(info.st_mode & 0777, mode_t(oldConfig.isEmpty() ? 0644 : 0600));
    QCOMPARE(QDir(dir + "/config/DLPortIO").entryList(QDir::Files), QStringList{"port.conf"});
}

void LibraryStateTest::storedThroughSymbolicLinks_data()
{
    // %D stands for the test's directory. port.conf is the first link.
    QTest::addColumn<QStringList>("links");   // "name -> what it points to", names under %D
    QTest::addColumn<QString>("target");      // the file they lead to, under %D
    QTest::addColumn<QString>("before");      // its lines before; "<none>": not there yet

    const QString mine = "# the hall\nport = /dev/parport1 # old\ncolour=red\n";
    const QString portConf = "config/DLPortIO/port.conf -> ";
    QTest::newRow("an absolute link to a dotfiles folder")
        << QStringList{portConf + "%D/dotfiles/lumora.conf"} << "dotfiles/lumora.conf" << mine;
    // A relative link counts from the folder it lies in: from config/DLPortIO, two levels up is
    // the test's folder. The library has to resolve it from there and not from the working
    // directory.
    QTest::newRow("a relative link") << QStringList{portConf + "../../dotfiles/lumora.conf"}
                                     << "dotfiles/lumora.conf" << mine;
    QTest::newRow("a link to a link") << QStringList{portConf + "%D/dotfiles/current.conf",
                                                     "dotfiles/current.conf -> lumora.conf"}
                                      << "dotfiles/lumora.conf" << mine;
    QTest::newRow("a link to a file not there yet")
        << QStringList{portConf + "%D/dotfiles/lumora.conf"} << "dotfiles/lumora.conf" << "<none>";
    // The test makes dotfiles but not dotfiles/new, so storing has to create the folder as well as
    // the file.
    QTest::newRow("a link into a folder not there yet")
        << QStringList{portConf + "%D/dotfiles/new/lumora.conf"} << "dotfiles/new/lumora.conf" << "<none>";
}

void LibraryStateTest::storedThroughSymbolicLinks()
{
    QFETCH(QStringList, links);
    QFETCH(QString, target);
    QFETCH(QString, before);

    FakeSystem system;
    QVERIFY(system.make());
    const QDir dir(system.dir.path());
    QVERIFY(dir.mkpath("config/DLPortIO") && dir.mkpath("dotfiles"));
    // The message is compared whole further down and has the resolved path of the target. A
    // temporary folder that is itself reached through a link would make that comparison fail for
    // no fault of the library.
    QVERIFY2(dir.canonicalPath() == dir.path(), "the test's messages name its folder as the library finds it");
    const QString targetFile = dir.filePath(target);
    if (before != "<none>") {
        QFile file(targetFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before.toUtf8());
        file.close();
        QCOMPARE(chmod(QFile::encodeName(targetFile).constData(), 0600), 0);
    }
    // The map keeps each link's path and its exact text for the check after storing. It is sorted
    // by path, so last() is the entry just added only while a row lists its links in that order,
    // as "config/..." before "dotfiles/..." does.
    QMap<QString, QString> linkTo;
    for (const QString &link : links) {
        const QStringList parts = link.split(" -> ");
        linkTo[dir.filePath(parts[0])] = QString(parts[1]).replace("%D", dir.path());
        QCOMPARE(symlink(QFile::encodeName(linkTo.last()).constData(), QFile::encodeName(linkTo.lastKey()).constData()),
                 0);
    }

    const QString choice = "sim:" + dir.filePath("chosen.sim");
    const ProbeRun storing = runProbe(system.environment(), {"store=" + choice});
    QCOMPARE(storing.exitCode, 0);
    // The message names the link as the configuration file and the final target behind it. With a
    // link to a link that is lumora.conf, not current.conf between them.
    QCOMPARE(storing.out, QStringList{"store=0:stored port=" + choice + " in " + system.configFile() + " (a link to "
                                      + targetFile + "); it is used from the next start"});
    // The links are as they were; the file they lead to has the choice and
    // every other line, and keeps its mode.
    for (auto link = linkTo.cbegin(); link != linkTo.cend(); ++link) {
        // readlink adds no terminator, so the buffer starts as zeros and one byte is held back
        // from it. The call fails on a regular file, which is what would stand here if the library
        // had renamed its new file over the link.
        char pointsTo[4096] = {};
        QVERIFY2(readlink(QFile::encodeName(link.key()).constData(), pointsTo, sizeof pointsTo - 1) > 0,
                 qPrintable(link.key() + " is no longer a link"));
        QCOMPARE(QFile::decodeName(pointsTo), link.value());
    }
    QFile file(targetFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QStringList expected = before == "<none>" ? QStringList{} : before.split('\n', Qt::SkipEmptyParts);
    // Searching a string list with an expression needs the whole line to match, hence the ".*". In
    // the file with three lines the port is at index 1 and is replaced there, so the order is
    // checked too; with no file the list is empty, the index is -1 and the port line is the only
    // one.
    const int portLine = expected.indexOf(QRegularExpression("^port\\s*=.*"));
    if (portLine >= 0)
        expected[portLine] = "port=" + choice;
    else
        expected << "port=" + choice;
    QCOMPARE(lines, expected);
    struct stat info{};
    QCOMPARE(stat(QFile::encodeName(targetFile).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(before == "<none>" ? 0644 : 0600));
    // Nothing left beside them: no temporary file, no lock.
    QCOMPARE(QDir(dir.filePath("config/DLPortIO")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"port.conf"});
    // The folder listing is sorted by name, and so current.conf goes before lumora.conf. Of the
    // rows, only the one with two links has a second entry in the target's folder.
    QStringList expectedFiles{QFileInfo(targetFile).fileName()};
    if (links.size() > 1)
        expectedFiles.prepend("current.conf");
    QCOMPARE(QDir(QFileInfo(targetFile).path()).entryList(QDir::Files | QDir::System), expectedFiles);

    // The next start takes it.
    const ProbeRun next = runProbe(system.environment(), {"state"});
    QCOMPARE(next.state("setting"), choice);
    QCOMPARE(next.state("source"), QString("config-file"));
}

void LibraryStateTest::storesAndSacnCidsRacingKeepBoth()
{
    // Processes that start at once: sACN outputs that find no CID and make
    // one, and stores of a choice. Whatever the order, the file ends with one
    // choice and the one CID that every output sent.
    constexpr int rounds = 4;
    // Each round starts twelve processes, six of each kind. Several rounds give the race more
    // chances to go wrong.
    constexpr int eachKind = 6;
    FakeSystem system;
    QVERIFY(system.make());
    UdpReceiver receiver;
    // The frames and their ends; the universe discovery packets beside them
    // carry the same CID but no universe field.
    receiver.keepOnly([](const QByteArray &packet) { return packet.mid(18, 4) == QByteArray("\0\0\0\x04", 4); });
    QVERIFY(receiver.isBound());
    for (int round = 0; round < rounds; ++round) {
        // Without the file no CID is stored, so the outputs of each round compete again to make
        // one.
        QFile::remove(system.configFile());
        // Rounds use universes 10 to 13, so a packet left over from an earlier round fails the
        // universe check and is not counted for this one.
        const int universe = 10 + round;
        QStringList choices;
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < eachKind; ++i) {
            // The two kinds take turns in starting, so that stores and new CIDs overlap and do not
            // come in two separate groups.
            for (const bool sacn : {true, false}) {
                QProcessEnvironment environment = system.environment();
                QStringList accesses{"w888=1"};
                if (sacn) {
                    environment.insert("DLPORTIO_PORT",
                                       QStringLiteral("sacn:%1?universe=%2").arg(receiver.address()).arg(universe));
                } else {
                    choices << "sim:" + system.dir.filePath(QStringLiteral("choice-%1.sim").arg(i));
                    accesses = QStringList{"store=" + choices.last()};
                }
                auto process = std::make_unique<QProcess>();
                process->setProcessEnvironment(environment);
                // start() does not wait for the process to finish, so the loop goes on at once and
                // the processes run side by side. Waiting here would remove the race.
                process->start(DLPORTIO_PROBE, QStringList{DLPORTIO_LIBRARY} + accesses);
                processes.push_back(std::move(process));
            }
        }
        for (const auto &process : processes) {
            QVERIFY(process->waitForFinished(20000));
            QCOMPARE(process->exitCode(), 0);
            const QByteArray out = process->readAllStandardOutput();
            // Only a store can print this; the sACN probes print their write. The empty stderr
            // checked next covers them, as an output that cannot keep its CID complains there.
            QVERIFY2(!out.startsWith("store=-1"), out.constData());
            QCOMPARE(process->readAllStandardError(), QByteArray());
        }

        QFile file(system.configFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        const QStringList ports = text.split('\n').filter(QRegularExpression("^port="));
        // Two port lines would mean that a writer added its own without seeing the other's. Which
        // choice wins is open, so any of the six will do.
        QCOMPARE(ports.size(), 1);
        QVERIFY2(choices.contains(ports.first().mid(5)), qPrintable(text));
        const QStringList cids = text.split('\n').filter(QRegularExpression("^sacn-cid="));
        QVERIFY2(cids.size() == 1, qPrintable(text));
        // "sacn-cid=" is 9 characters long. Without its dashes the rest is plain hex, which
        // becomes the 16 bytes to compare with the packets.
        const QByteArray cid = QByteArray::fromHex(cids.first().mid(9).remove('-').toLatin1());

        // Each output: its frame and three packets that end the stream.
        const QList<QByteArray> packets = receiver.receive(4 * eachKind);
        // Six outputs with four packets each make 24.
        QCOMPARE(packets.size(), 4 * eachKind);
        for (const QByteArray &packet : packets) {
            // The universe is sent high byte first: for universe 10 the two bytes are 0 and 10.
            // The CID takes the 16 bytes from offset 22, and an output that kept a CID of its own
            // after losing the race would fail here.
            QCOMPARE(byteAt(packet, 113) << 8 | byteAt(packet, 114), universe);
            QCOMPARE(packet.mid(22, 16).toHex(), cid.toHex());
        }
    }
}

void LibraryStateTest::writersLockHeldByAnotherIsNotWaitedFor_data()
{
    // %C stands for port.conf, %H for the lock's holder, %P for a UDP port
    // where the test receives.
    QTest::addColumn<QString>("variable");  // DLPORTIO_PORT, empty: unset
    QTest::addColumn<QStringList>("accesses");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("errors");

    // Compared whole, so it also checks that the library names both the lock file and the process
    // that holds it.
    const QString held = "the lock %C.lock is held by %H for longer than a writer needs";
    QTest::newRow("a store is refused") << "" << QStringList{"store=sim:/x.sim"}
                                        << QStringList{"store=-1:not stored: " + held} << QStringList{};
    // Unlike a store, playing does not depend on the file: the write succeeds and the lock costs
    // just one line on stderr.
    QTest::newRow("an sACN output plays with a CID of its own")
        << "sacn:127.0.0.1:%P" << QStringList{"w888=1"} << QStringList{"w888=1"}
        << QStringList{"DLPortIO: cannot keep the sACN CID in %C: " + held
                       + "; receivers see a new source at each start"};
}

void LibraryStateTest::writersLockHeldByAnotherIsNotWaitedFor()
{
    QFETCH(QString, variable);
    QFETCH(QStringList, accesses);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, errors);

    FakeSystem system;
    QVERIFY(system.make());
    QVERIFY(QDir(system.dir.path()).mkpath("config/DLPortIO"));
    const QByteArray before = "port=sim:/before.sim\n";
    QFile config(system.configFile());
    // Compares the number of bytes written, so a short write fails here and not as a puzzling
    // difference at the end. The close after it puts the text on disk before the probe starts.
    QVERIFY(config.open(QIODevice::WriteOnly) && config.write(before) == before.size());
    config.close();
    FlockHolder holder;
    // The lock is on a file beside port.conf, not on port.conf itself. It has to be held before
    // the probe starts, which is why a failed start ends the test.
    QVERIFY2(holder.start(system.configFile() + ".lock"), "flock did not take the lock");
    UdpReceiver receiver;
    // Hides the function of the same name above, as the placeholders here differ. The holder's
    // process id and the receiver's port are known only at run time, so this is made after both
    // exist.
    const auto filledIn = [&](QStringList lines) {
        return lines.replaceInStrings("%C", system.configFile())
            .replaceInStrings("%H", QString("flock (pid %1)").arg(holder.process.processId()))
            .replaceInStrings("%P", QString::number(receiver.port()));
    };
    QProcessEnvironment environment = system.environment();
    environment.remove("DLPORTIO_TEST_PROC_DIR");  // the holder is named from the kernel's table of locks
    if (!variable.isEmpty())
        environment.insert("DLPORTIO_PORT", filledIn({variable}).first());

    // The writer gives up after a few seconds, not after the holder's 30.
    const ProbeRun run = runProbe(environment, accesses, 10000);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, filledIn(printed));
    QCOMPARE(run.errors, filledIn(errors));
    QVERIFY(config.open(QIODevice::ReadOnly));
    // Neither writer may go ahead without the lock: the refused store leaves the old port line,
    // and the sACN output adds no CID line.
    QCOMPARE(config.readAll(), before);
}

// Calls the library's function directly, as the buffer and its size are what is tested here. Like
// snprintf, it returns the full length without the terminator, whatever the size of the buffer.
void LibraryStateTest::textsFollowSnprintf()
{
    FakeSystem system;
    QVERIFY(system.make());
    QLibrary library(DLPORTIO_LIBRARY);
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    using Text = int (*)(char *, size_t);
    const auto list = reinterpret_cast<Text>(library.resolve("DlPortListOutputs"));
    QVERIFY(list);

    // Set before the first call, so that the listing looks at the test's folders and not at the
    // machine's own ports.
    qputenv("XDG_RUNTIME_DIR", system.dir.filePath("runtime").toUtf8());
    qputenv("DLPORTIO_TEST_DEV_DIR", system.dir.filePath("dev").toUtf8());
    qputenv("DLPORTIO_TEST_PROC_DIR", system.dir.filePath("proc").toUtf8());
    // A size of 0 with no buffer only measures, and the result sizes the buffer for the second
    // call.
    const int length = list(nullptr, 0);
    QVERIFY(length > 20);
    // One byte more than the length leaves room for the terminator. The buffer is filled with 'x',
    // so a zero at its end must have been written by the call.
    QByteArray whole(length + 1, 'x');
    QCOMPARE(list(whole.data(), whole.size()), length);
    QCOMPARE(whole.at(length), '\0');
    QVERIFY(whole.startsWith("setting=sim:"));

    // Eight bytes hold seven characters and the terminator: "setting" and a zero. The returned
    // length is still that of the whole text, which is how a caller notices the cut.
    QByteArray small(8, 'x');
    QCOMPARE(list(small.data(), small.size()), length);
    QCOMPARE(small, whole.left(7) + '\0');
}

// No window system is needed, so the test also runs without a display. The moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(LibraryStateTest)
#include "tst_librarystate.moc"
