// What libDLPortIO.so tells a program: the output it plays and why, a real
// port it could not use, the outputs there are, and a choice stored for the
// next start. Real ports are played by a /dev and a /proc of the test's own
// (DLPORTIO_TEST_DEV_DIR, DLPORTIO_TEST_PROC_DIR): a node this user may not
// open, a port the kernel has without a node (no ppdev), a port the printer
// driver holds.

#include "tests/port/proberun.h"
#include "tests/support/fakesystem.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

const QStringList simulatedReads{"r888=90", "r890=4", "r889=127"};
const QStringList deadReads{"r888=255", "r890=255", "r889=127"};
const QStringList accesses{"w888=90", "w890=4", "r888", "r890", "r889", "state"};

QStringList reads(const QStringList &out)
{
    QStringList found;
    for (const QString &line : out) {
        if (line.startsWith('r'))
            found << line;
    }
    return found;
}

} // namespace

class LibraryStateTest : public QObject
{
    Q_OBJECT

private slots:
    void realPortThatCannotBePlayed_data();
    void realPortThatCannotBePlayed();
    void listsEveryOutput();
    void storedChoiceIsTheNextStartsChoice_data();
    void storedChoiceIsTheNextStartsChoice();
    void textsFollowSnprintf();
};

void LibraryStateTest::realPortThatCannotBePlayed_data()
{
    QTest::addColumn<QString>("node");       // none, forbidden or regular
    QTest::addColumn<bool>("kernelPort");    // /proc/sys/dev/parport/parport0 exists
    QTest::addColumn<QString>("active");     // its active device, "" for none
    QTest::addColumn<bool>("byVariable");    // DLPORTIO_PORT names the node
    QTest::addColumn<QString>("reason");     // "" when nothing is wrong
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<QStringList>("stderrWords");  // %N: the node; empty: nothing on stderr

    QTest::newRow("not in group lp: the simulated port plays, and says why")
        << "forbidden" << true << "" << false << "no-permission" << true
        << QStringList{"%N", "group lp", "«Установить драйвер»", "Playing the simulated port"};
    QTest::newRow("ppdev not loaded: the simulated port plays, and says why")
        << "none" << true << "" << false << "no-ppdev-module" << true
        << QStringList{"%N", "modprobe ppdev", "Playing the simulated port"};
    QTest::newRow("held by the printer driver: the simulated port plays, and says who")
        << "regular" << true << "lp0" << false << "held-by" << true
        << QStringList{"%N", "held by lp0", "Playing the simulated port"};
    QTest::newRow("a node that is no port: the claim fails, the simulated port plays")
        << "regular" << false << "" << false << "unusable" << true
        << QStringList{"cannot claim", "%N", "Playing the simulated port"};
    QTest::newRow("held, named by the variable: refused at once, no port access")
        << "regular" << true << "lp0" << true << "held-by" << false
        << QStringList{"%N", "held by lp0", "until the program is started again"};
    QTest::newRow("forbidden, named by the variable: no port access")
        << "forbidden" << true << "" << true << "no-permission" << false
        << QStringList{"%N", "group lp", "until the program is started again"};
    QTest::newRow("no parallel port at all: the simulated port, nothing said")
        << "none" << false << "" << false << "" << false << QStringList{};
}

void LibraryStateTest::realPortThatCannotBePlayed()
{
    QFETCH(QString, node);
    QFETCH(bool, kernelPort);
    QFETCH(QString, active);
    QFETCH(bool, byVariable);
    QFETCH(QString, reason);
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
    const bool playsSimulated = !byVariable;
    QCOMPARE(reads(run.out), playsSimulated ? simulatedReads : deadReads);
    QCOMPARE(QFile::exists(system.defaultSimFile()), playsSimulated);

    // One line, naming the device and the fix.
    QCOMPARE(run.errors.size(), stderrWords.isEmpty() ? 0 : 1);
    for (QString word : stderrWords) {
        word.replace("%N", system.node());
        QVERIFY2(run.errors.first().contains(word), qPrintable(run.errors.first()));
    }

    // What a program learns of it.
    QCOMPARE(run.state("usable"), QString(playsSimulated ? "1" : "0"));
    QCOMPARE(run.state("fallback"), QString(fallback ? "1" : "0"));
    if (fallback) {
        QCOMPARE(run.state("setting"), "sim:" + system.defaultSimFile());
        QCOMPARE(run.state("fallback-from"), system.node());
        QCOMPARE(run.state("fallback-reason"), reason);
        QVERIFY(run.state("fallback-detail").contains(system.node()));
    } else if (!playsSimulated) {
        QCOMPARE(run.state("setting"), system.node());
        QCOMPARE(run.state("reason"), reason);
    }
    if (reason == "held-by")
        QCOMPARE(run.state(fallback ? "fallback-holder" : "holder"), active);
}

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
    QVERIFY(access > 0);

    struct Listed { QString setting, driver, usable, playing, reason; };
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
        QVERIFY(std::any_of(listed.begin(), listed.end(), [](const Listed &o) { return o.driver == "artnet"; }));
        QVERIFY(std::any_of(listed.begin(), listed.end(), [](const Listed &o) { return o.driver == "sacn"; }));
        const QList<Listed> outputs = ports(listed);
        QCOMPARE(outputs.size(), 3);
        QCOMPARE(outputs[0].setting, sim);
        QCOMPARE(outputs[0].driver, QString("sim"));
        QCOMPARE(outputs[0].usable, QString("1"));
        QCOMPARE(outputs[0].playing, playing);
        QCOMPARE(outputs[1].setting, system.node());
        QCOMPARE(outputs[1].driver, QString("ppdev"));
        QCOMPARE(outputs[1].usable, QString("0"));
        QCOMPARE(outputs[1].reason, QString("no-permission"));
        QCOMPARE(outputs[2].setting, port2);
        QCOMPARE(outputs[2].reason, QString("no-ppdev-module"));
    }
}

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
    QTest::newRow("the port line replaced, the rest kept")
        << "" << "sim:%D/chosen.sim" << "# lamps in the hall\nport = /dev/parport1 # old\ncolour=red\n" << true
        << "sim:%D/chosen.sim" << "config-file";
    QTest::newRow("DLPORTIO_PORT still wins") << "sim:%D/variable.sim" << "sim:%D/chosen.sim" << "" << true
                                              << "sim:%D/variable.sim" << "environment";
    QTest::newRow("a malformed setting of a known driver is refused")
        << "" << "artnet:HOST" << "port=sim:%D/old.sim\n" << false << "sim:%D/old.sim" << "config-file";
    QTest::newRow("a setting no driver takes is refused") << "" << "lpt1" << "port=sim:%D/old.sim\n" << false
                                                         << "sim:%D/old.sim" << "config-file";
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
        file.write(oldConfig.replace("%D", dir).toUtf8());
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
        QCOMPARE(storing.out.first().contains("DLPORTIO_PORT"), !variable.isEmpty());
    }

    // The next start takes it.
    const ProbeRun next = runProbe(environment, {"state"});
    QCOMPARE(next.exitCode, 0);
    QCOMPARE(next.state("setting"), nextSetting);
    QCOMPARE(next.state("source"), nextSource);
    QCOMPARE(next.state("environment-overrides"), QString(variable.isEmpty() ? "0" : "1"));
    if (stored)
        QCOMPARE(next.state("stored"), choice);

    QFile config(system.configFile());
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
    QCOMPARE(lines.filter(QRegularExpression("^\\s*port\\s*=")), QStringList{"port=" + choice});
    for (const QString &kept : oldConfig.split('\n', Qt::SkipEmptyParts)) {
        if (!kept.contains("port"))
            QVERIFY2(lines.contains(kept), qPrintable(kept));
    }
    struct stat info{};
    QCOMPARE(stat(QFile::encodeName(system.configFile()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(oldConfig.isEmpty() ? 0644 : 0600));
    QCOMPARE(QDir(dir + "/config/DLPortIO").entryList(QDir::Files), QStringList{"port.conf"});
}

void LibraryStateTest::textsFollowSnprintf()
{
    FakeSystem system;
    QVERIFY(system.make());
    QLibrary library(DLPORTIO_LIBRARY);
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    using Text = int (*)(char *, size_t);
    const auto list = reinterpret_cast<Text>(library.resolve("DlPortListOutputs"));
    QVERIFY(list);

    qputenv("XDG_RUNTIME_DIR", system.dir.filePath("runtime").toUtf8());
    qputenv("DLPORTIO_TEST_DEV_DIR", system.dir.filePath("dev").toUtf8());
    qputenv("DLPORTIO_TEST_PROC_DIR", system.dir.filePath("proc").toUtf8());
    const int length = list(nullptr, 0);
    QVERIFY(length > 20);
    QByteArray whole(length + 1, 'x');
    QCOMPARE(list(whole.data(), whole.size()), length);
    QCOMPARE(whole.at(length), '\0');
    QVERIFY(whole.startsWith("setting=sim:"));

    QByteArray small(8, 'x');
    QCOMPARE(list(small.data(), small.size()), length);
    QCOMPARE(small, whole.left(7) + '\0');
}

QTEST_GUILESS_MAIN(LibraryStateTest)
#include "tst_librarystate.moc"
