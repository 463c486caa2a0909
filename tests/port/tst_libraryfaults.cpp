// libDLPortIO.so on a simulated port that goes wrong under it: a second
// program that wants to play the same port, a file cut short while it plays,
// a file system too small to hold the port's file, a file it must not touch.
// Each ends in a message and a reason code, never in interleaved shows or in a
// process killed by SIGBUS. And the network outputs on a system that cannot
// send: no socket to be had, no network interface up.

#include "port/simport.h"
#include "tests/port/flockholder.h"
#include "tests/port/probeortool.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QProcessEnvironment environmentFor(const QString &simFile)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DLPORTIO_PORT", "sim:" + simFile);
    return environment;
}

// A probe that plays while the test does something beside it.
struct RunningProbe
{
    QProcess process;
    QByteArray printed;

    // Starts it and waits until it has printed line (has made that access).
    bool start(const QProcessEnvironment &environment, const QStringList &accesses, const QByteArray &line)
    {
        process.setProcessEnvironment(environment);
        process.start(DLPORTIO_PROBE, QStringList{DLPORTIO_LIBRARY} + accesses);
        if (!process.waitForStarted(10000))
            return false;
        while (!printed.contains(line + '\n')) {
            if (!process.waitForReadyRead(10000))
                return false;
            printed += process.readAllStandardOutput();
        }
        return true;
    }

    ProbeRun finish()
    {
        ProbeRun run;
        if (!process.waitForFinished(20000))
            process.kill();
        process.waitForFinished();
        if (process.exitStatus() == QProcess::NormalExit)
            run.exitCode = process.exitCode();
        printed += process.readAllStandardOutput();
        run.out = QString::fromUtf8(printed).split('\n', Qt::SkipEmptyParts);
        run.errors = QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        return run;
    }
};

} // namespace

class LibraryFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void secondPlayerOfASimulatedPortIsRefused();
    void simulatedPortFileLockedByAnotherIsRefusedAtOnce_data();
    void simulatedPortFileLockedByAnotherIsRefusedAtOnce();
    void fileCutShortUnderAPlayer_data();
    void fileCutShortUnderAPlayer();
    void fileSystemTooSmallForThePort_data();
    void fileSystemTooSmallForThePort();
    void fileThatIsNoPortOfOurs_data();
    void fileThatIsNoPortOfOurs();
    void noSocketForANetworkOutput();
    void networkOutputsWithoutAnInterface_data();
    void networkOutputsWithoutAnInterface();
};

void LibraryFaultsTest::secondPlayerOfASimulatedPortIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString simFile = dir.filePath("port.sim");

    RunningProbe first;
    QVERIFY(first.start(environmentFor(simFile), {"w888=1", "s1500", "w888=2", "r888"}, "w888=1"));
    const QString firstName = QString("dlportio-probe (pid %1)").arg(first.process.processId());

    QElapsedTimer refusal;
    refusal.start();
    const ProbeRun second = runProbe(environmentFor(simFile), {"w888=170", "r888", "r889", "state"});
    const qint64 refusedInMs = refusal.elapsed();
    const ProbeRun firstRun = first.finish();

    // The second is refused at once and says who plays; its accesses reach nothing.
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(refusedInMs < 1400, qPrintable(QString("the second probe took %1 ms").arg(refusedInMs)));
    QCOMPARE(second.out.mid(1, 2), QStringList({"r888=255", "r889=127"}));
    QCOMPARE(second.state("reason"), QString("held-by"));
    QCOMPARE(second.state("holder"), firstName);
    QCOMPARE(second.state("file"), simFile);
    QCOMPARE(second.errors.size(), 1);
    QVERIFY2(second.errors.first().contains(simFile) && second.errors.first().contains(firstName),
             qPrintable(second.errors.first()));

    // The first plays on undisturbed.
    QCOMPARE(firstRun.exitCode, 0);
    QCOMPARE(firstRun.out, QStringList({"w888=1", "s1500", "w888=2", "r888=2"}));
    QCOMPARE(firstRun.errors, QStringList());
    auto opened = dlportio::SimPort::open(simFile.toStdString());
    QVERIFY(opened.port);
    std::uint64_t cursor = 0;
    QStringList written;
    for (const dlportio::RegisterWrite &write : opened.port->readWrites(cursor).writes)
        written << QString::number(write.value);
    QCOMPARE(written, QStringList({"1", "2"}));

    // Once the first has gone, the port is free for the next.
    const ProbeRun third = runProbe(environmentFor(simFile), {"w888=3", "r888"});
    QCOMPARE(third.out, QStringList({"w888=3", "r888=3"}));
}

void LibraryFaultsTest::simulatedPortFileLockedByAnotherIsRefusedAtOnce_data()
{
    // %F stands for the simulated port's file, %H for the holder.
    QTest::addColumn<QString>("program");      // "probe" or "lumora-port"
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");        // its one line on standard error
    QTest::addColumn<QStringList>("printed");  // lines that standard output must have

    const QString refusal = "simulated port %F: is held by %H, which keeps it locked; close that first";
    QTest::newRow("the library") << "probe" << QStringList{"w888=5", "r888", "r889", "state"} << 0
                                 << "DLPortIO: " + refusal + ". No port access until the program is started again."
                                 << QStringList{"r888=255", "r889=127", "state:usable=0", "state:reason=held-by",
                                                "state:holder=%H"};
    QTest::newRow("lumora-port show") << "lumora-port" << QStringList{"show", "--port", "sim:%F"} << 1
                                      << "lumora-port: " + refusal << QStringList{};
    QTest::newRow("lumora-port press") << "lumora-port" << QStringList{"press", "effect", "--port", "sim:%F"} << 1
                                       << "lumora-port: " + refusal << QStringList{};
}

void LibraryFaultsTest::simulatedPortFileLockedByAnotherIsRefusedAtOnce()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    QFETCH(QStringList, printed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString simFile = dir.filePath("port.sim");
    QVERIFY(dlportio::SimPort::open(simFile.toStdString()).port);  // a port's file, made and let go
    FlockHolder holder;
    QVERIFY2(holder.start(simFile), "flock did not take the lock");
    const QString holderName = QString("flock (pid %1)").arg(holder.process.processId());
    const auto filledIn = [&](QStringList lines) {
        return lines.replaceInStrings("%F", simFile).replaceInStrings("%H", holderName);
    };

    QElapsedTimer refusal;
    refusal.start();
    const ProbeRun run = runProbeOrTool(program, filledIn(arguments), environmentFor(simFile));
    const qint64 refusedInMs = refusal.elapsed();

    // Refused at once, not after the holder's 30 s, naming the holder.
    QVERIFY2(refusedInMs < 2000, qPrintable(QString("took %1 ms").arg(refusedInMs)));
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.errors, filledIn({error}));
    for (const QString &line : filledIn(printed))
        QVERIFY2(run.out.contains(line), qPrintable(line + " not in:\n" + run.out.join('\n')));
}

void LibraryFaultsTest::fileCutShortUnderAPlayer_data()
{
    QTest::addColumn<qint64>("size");  // what is left of the file
    QTest::newRow("emptied") << qint64(0);
    QTest::newRow("cut to its first page") << qint64(4096);
}

void LibraryFaultsTest::fileCutShortUnderAPlayer()
{
    QFETCH(qint64, size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString simFile = dir.filePath("port.sim");

    // 200 writes take the ring past the first page, so that the later writes
    // land on pages that are gone whatever is left.
    QStringList accesses;
    for (int i = 0; i < 200; ++i)
        accesses << QString("w888=%1").arg(i & 255);
    accesses << "s1000" << "w888=7" << "w890=4" << "r888" << "r889" << "state";
    RunningProbe player;
    QVERIFY(player.start(environmentFor(simFile), accesses, "w888=199"));
    QCOMPARE(truncate(QFile::encodeName(simFile).constData(), size), 0);

    const ProbeRun run = player.finish();
    QCOMPARE(run.exitCode, 0);  // not killed by SIGBUS
    QVERIFY(run.out.contains("r888=255"));
    QVERIFY(run.out.contains("r889=127"));
    QCOMPARE(run.state("usable"), QString("0"));
    QCOMPARE(run.state("reason"), QString("file-shrunk"));
    QCOMPARE(run.state("file"), simFile);
    QCOMPARE(run.errors.size(), 1);
    QVERIFY2(run.errors.first().contains(simFile) && run.errors.first().contains("cut short"),
             qPrintable(run.errors.first()));
}

void LibraryFaultsTest::fileSystemTooSmallForThePort_data()
{
    QTest::addColumn<QString>("command");   // run in a 64 KiB tmpfs at $1, more than 0 and less than the port
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected");  // in stdout + stderr

    QTest::newRow("the library makes the port's file")
        << QString("DLPORTIO_PORT=sim:$1/port.sim \"%1\" \"%2\" w888=5 r888 r889 state")
               .arg(DLPORTIO_PROBE, DLPORTIO_LIBRARY)
        << 0
        << "r888=255|r889=127|state:reason=no-space|state:file=$1/port.sim|state:system-error=No space left on device"
           "|cannot reserve";
    QTest::newRow("lumora-port show on a file made with holes")
        << QString("truncate -s 98352 $1/port.sim && \"%1\" show --port sim:$1/port.sim").arg(LUMORA_PORT_TOOL)
        << 1 << "cannot reserve|No space left on device";
}

void LibraryFaultsTest::fileSystemTooSmallForThePort()
{
    QFETCH(QString, command);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A tmpfs of its own needs a mount namespace: root has one for the
    // asking, anybody else through a user namespace.
    QStringList unshare{"--mount", "--propagation", "private"};
    if (geteuid() != 0)
        unshare = QStringList{"--user", "--map-root-user"} + unshare;
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start("unshare", unshare + QStringList{"sh", "-c",
                                               "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 99; " + command,
                                               "sh", dir.path()});
    QVERIFY2(run.waitForFinished(20000), "the run did not end");
    const QString output = QString::fromUtf8(run.readAll());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() != 99,
             qPrintable("no tmpfs of its own (unshare from util-linux, and user namespaces for a user "
                        "other than root, are needed): " + output));
    QVERIFY2(run.exitCode() == exitCode, qPrintable(QString("exit %1 (a SIGBUS is 135): %2")
                                                        .arg(run.exitCode()).arg(output)));
    for (QString part : expected.split('|'))
        QVERIFY2(output.contains(part.replace("$1", dir.path())), qPrintable(part + " not in: " + output));
}

void LibraryFaultsTest::fileThatIsNoPortOfOurs_data()
{
    QTest::addColumn<QString>("file");    // what is at the port's path: link, shared, short, foreign, or nothing
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("systemError");  // "" for none
    QTest::addColumn<QString>("words");   // in the line on standard error

    QTest::newRow("a symbolic link") << "link" << "unsafe-file" << "" << "is a symbolic link";
    QTest::newRow("writable by others") << "shared" << "unsafe-file" << "" << "writable by other users";
    QTest::newRow("the wrong size") << "short" << "not-a-port-file" << "" << "wrong size";
    QTest::newRow("another version's file") << "foreign" << "not-a-port-file" << "" << "of this version";
    QTest::newRow("in a directory that is not there")
        << "nothing" << "cannot-open" << "No such file or directory" << "cannot open";
}

// The library leaves a file alone that it did not make, and says why.
void LibraryFaultsTest::fileThatIsNoPortOfOurs()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QFETCH(QString, systemError);
    QFETCH(QString, words);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A port's file as the library makes it, for its size.
    const QString made = dir.filePath("made.sim");
    QVERIFY(dlportio::SimPort::open(made.toStdString()).port);
    const qint64 portSize = QFileInfo(made).size();
    QVERIFY(portSize > 4096);

    QString simFile = dir.filePath("port.sim");
    QFile port(simFile);
    if (file == "link") {
        QVERIFY(QFile::link(made, simFile));
    } else if (file == "nothing") {
        simFile = dir.filePath("not-there/port.sim");
    } else {
        const QByteArray bytes = file == "foreign" ? QByteArray(portSize, '\x5a') : QByteArray("lamps");
        QVERIFY(port.open(QIODevice::WriteOnly) && port.write(bytes) == bytes.size());
        port.close();
        QCOMPARE(chmod(QFile::encodeName(simFile).constData(), file == "shared" ? 0666 : 0600), 0);
    }
    QByteArray before;
    if (port.open(QIODevice::ReadOnly)) {
        before = port.readAll();
        port.close();
    }

    const ProbeRun run = runProbe(environmentFor(simFile), {"w888=1", "r888", "state"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains("r888=255"));
    QCOMPARE(run.state("usable"), QString("0"));
    QCOMPARE(run.state("reason"), reason);
    QCOMPARE(run.state("file"), simFile);
    QCOMPARE(run.state("system-error"), systemError.isEmpty() ? QString("<none>") : systemError);
    QCOMPARE(run.errors.size(), 1);
    QVERIFY2(run.errors.first().contains(simFile) && run.errors.first().contains(words),
             qPrintable(run.errors.first()));
    // Nothing was written into it, nor through the link.
    if (port.open(QIODevice::ReadOnly))
        QCOMPARE(port.readAll(), before);
}

// A system out of open files gives no socket: the output says so and plays
// nothing.
void LibraryFaultsTest::noSocketForANetworkOutput()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DLPORTIO_PORT", "artnet:127.0.0.1:9");
    const ProbeRun run = runProbe(environment, {"nosockets", "w888=1", "state"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.state("usable"), QString("0"));
    QCOMPARE(run.state("reason"), QString("no-socket"));
    QCOMPARE(run.state("system-error"), QString("Too many open files"));
    QCOMPARE(run.errors.size(), 1);
    QVERIFY2(run.errors.first().contains("no UDP socket: Too many open files"), qPrintable(run.errors.first()));
}

void LibraryFaultsTest::networkOutputsWithoutAnInterface_data()
{
    QTest::addColumn<bool>("loopbackUp");
    QTest::addColumn<QStringList>("listed");  // setting usable reason

    QTest::newRow("no interface up")
        << false
        << QStringList{"artnet:HOST 0 no-network-interface", "sacn:multicast 0 no-network-interface",
                       "sacn:HOST 0 no-network-interface"};
    QTest::newRow("loopback up: no interface takes multicast")
        << true
        << QStringList{"artnet:HOST 1 <none>", "sacn:multicast 0 no-multicast-interface", "sacn:HOST 1 <none>"};
}

// In a network namespace of its own, where only the loopback interface is,
// down until the test brings it up.
void LibraryFaultsTest::networkOutputsWithoutAnInterface()
{
    QFETCH(bool, loopbackUp);
    QFETCH(QStringList, listed);

    QStringList unshare{"--net"};
    if (geteuid() != 0)
        unshare = QStringList{"--user", "--map-root-user"} + unshare;
    QProcess process;
    process.start("unshare",
                  unshare + QStringList{"sh", "-c",
                                        QString(loopbackUp ? "ip link set lo up || exit 99; " : "")
                                            + "exec \"$1\" \"$2\" list",
                                        "sh", DLPORTIO_PROBE, DLPORTIO_LIBRARY});
    QVERIFY2(process.waitForFinished(20000), "the run did not end");
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             qPrintable(QString("exit %1; a network namespace of its own (unshare from util-linux, ip from "
                                "iproute2, and user namespaces for a user other than root) is needed: %2")
                            .arg(process.exitCode())
                            .arg(errors)));
    ProbeRun run;
    run.out = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString &expected : listed) {
        const QStringList parts = expected.split(' ');
        const QMap<QString, QString> output = run.listedOutput(parts[0]);
        QVERIFY2(!output.isEmpty(), qPrintable(run.out.join('\n')));
        QCOMPARE(parts[0] + ' ' + output.value("usable") + ' ' + output.value("reason", "<none>"), expected);
        QVERIFY(!output.value("detail").isEmpty());
    }
}

QTEST_GUILESS_MAIN(LibraryFaultsTest)
#include "tst_libraryfaults.moc"
