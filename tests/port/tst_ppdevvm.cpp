// The ppdev backend of libDLPortIO.so against the real Linux parport_pc and
// ppdev drivers: the probe runs in the QEMU VM of tools/qemu-lpt, and the host
// checks QEMU's record of every register access. Also with the printer driver
// lp loaded beside ppdev, and with two users of the library at once.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Data written twice; Init high, then a Strobe edge with Init and Select-in
// set, which makes QEMU's LPT1 put the data byte out; then all indicators low.
const QStringList accesses{"w888=165", "w888=90", "w890=4", "r890", "r888", "r889",
                           "w890=12", "w890=13", "r889", "w890=12", "w890=11", "r890", "r889"};

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// "w888=90" -> "W DATA 0x5a", as lpt-trace.sh shows QEMU's record.
QString traceForm(const QString &access)
{
    const QString address = access.mid(1).section('=', 0, 0);
    const QString name = address == "888" ? "DATA" : address == "889" ? "STATUS" : "CONTROL";
    QString text = access.left(1).toUpper() + ' ' + name;
    if (access.contains('='))
        text += QString(" 0x%1").arg(access.section('=', 1).toInt(), 2, 16, QChar('0'));
    return text;
}

} // namespace

class PpdevVmTest : public QObject
{
    Q_OBJECT

private slots:
    void ppdevBackendInTheVm_data();
    void ppdevBackendInTheVm();
    void twoUsersOnOnePort();
};

void PpdevVmTest::ppdevBackendInTheVm_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("harness");  // more arguments of run-vm-check.sh
    QTest::newRow("chosen by DLPORTIO_PORT") << QStringList{"DLPORTIO_PORT=/dev/parport0"} << QStringList{};
    QTest::newRow("chosen by default: first openable device") << QStringList{} << QStringList{};
    // lp registers on the port; the library must not take that for a holder.
    QTest::newRow("with the printer driver lp loaded") << QStringList{} << QStringList{"--load", "lp"};
}

void PpdevVmTest::ppdevBackendInTheVm()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, harness);

    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    QStringList arguments{"--library", DLPORTIO_LIBRARY, "--work", work.path(), "--timeout", "100"};
    for (const QString &variable : environment)
        arguments << "--env" << variable;
    arguments << harness;
    arguments << "--" << DLPORTIO_PROBE << DLPORTIO_LIBRARY << accesses;

    QProcess run;
    run.start(RUN_VM_CHECK, arguments);
    QVERIFY2(run.waitForFinished(115000), "the VM run did not end");
    const QString messages = QString::fromUtf8(run.readAllStandardError());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
             qPrintable(QString("run-vm-check.sh exit %1 (124: VM timed out, 125: VM or harness failed, "
                                "e.g. qemu missing):\n%2")
                            .arg(run.exitCode())
                            .arg(messages)));

    // What the probe saw: every access, reads with their values, no complaint
    // from the library.
    const QStringList output = readLines(work.filePath("output.txt"));
    QStringList done;
    QStringList statusReads;
    for (const QString &line : output) {
        QVERIFY2(!line.startsWith("DLPortIO:"), qPrintable(line));
        done << line.section('=', 0, 0);
        if (line.startsWith("r889="))
            statusReads << line;
    }
    QStringList expectedDone;
    for (const QString &access : accesses)
        expectedDone << access.section('=', 0, 0);
    QCOMPARE(done, expectedDone);
    QVERIFY(output.contains("r888=90"));
    QVERIFY(output.contains("r890=4"));   // ppdev keeps the control value that was written
    QVERIFY(output.contains("r890=11"));
    QCOMPARE(statusReads.size(), 3);

    // What QEMU's port saw. Claiming the port writes the control register
    // first; after that come exactly the probe's accesses. PPRCONTROL answers
    // from the driver's copy, so control reads never reach the port.
    const QStringList trace = readLines(work.filePath("trace.txt"));
    QStringList seen;
    for (const QString &line : trace)
        seen << line.section(' ', 1, -1, QString::SectionSkipEmpty).simplified();
    QStringList expected;
    for (int i = 0; i < accesses.size(); ++i) {
        if (accesses[i] == "r890")
            continue;
        QString form = traceForm(accesses[i]);
        if (accesses[i].startsWith('r'))  // the value that the probe printed for this read
            form += QString(" 0x%1").arg(output[i].section('=', 1).toInt(), 2, 16, QChar('0'));
        expected << form;
    }
    QVERIFY2(seen.size() >= expected.size(), qPrintable(trace.join('\n')));
    QCOMPARE(seen.mid(seen.size() - expected.size()), expected);
    for (const QString &claim : seen.mid(0, seen.size() - expected.size()))
        QVERIFY2(claim.startsWith("W CONTROL"), qPrintable(trace.join('\n')));

    // The one Strobe edge put the data byte out of LPT1.
    QFile strobed(work.filePath("lpt.bin"));
    QVERIFY(strobed.open(QIODevice::ReadOnly));
    QCOMPARE(strobed.readAll(), QByteArray("\x5a"));
}

void PpdevVmTest::twoUsersOnOnePort()
{
    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    QProcess run;
    run.start(RUN_VM_CHECK, {"--library", DLPORTIO_LIBRARY, "--add", DLPORTIO_PROBE, "--work", work.path(),
                             "--timeout", "100", "--", TWO_USERS_SCRIPT, DLPORTIO_PROBE, DLPORTIO_LIBRARY});
    QVERIFY2(run.waitForFinished(115000), "the VM run did not end");
    const QStringList output = readLines(work.filePath("output.txt"));
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
             qPrintable(QString("run-vm-check.sh exit %1:\n%2\n%3")
                            .arg(run.exitCode())
                            .arg(QString::fromUtf8(run.readAllStandardError()), output.join('\n'))));
    const auto lines = [&output](const QString &prefix) {
        QStringList found;
        for (const QString &line : output) {
            if (line.startsWith(prefix))
                found << line.mid(prefix.size());
        }
        return found;
    };
    const auto milliseconds = [](const QStringList &out) {
        const QStringList clocks = out.filter(QRegularExpression("^clock="));
        return clocks.size() == 2 ? clocks[1].mid(6).toLongLong() - clocks[0].mid(6).toLongLong() : -1;
    };
    QCOMPARE(lines("first-exit="), QStringList{"0"});
    QCOMPARE(lines("second-exit="), QStringList{"0"});
    const QStringList first = lines("first: ");
    const QStringList second = lines("second: ");

    // The second is refused at once, naming the port and the first as holder;
    // it reaches nothing.
    const qint64 secondMs = milliseconds(second);
    QVERIFY2(secondMs >= 0 && secondMs < 500, qPrintable(second.join('\n')));
    QVERIFY(second.contains("r888=255"));
    QVERIFY(second.contains("state:reason=held-by"));
    const QString holder = QString("dlportio-probe (pid %1)").arg(lines("first-pid=").value(0));
    QVERIFY2(second.contains("state:holder=" + holder), qPrintable(second.join('\n')));
    const QStringList secondErrors = lines("second-err: ");
    QCOMPARE(secondErrors.size(), 1);
    QVERIFY2(secondErrors.first().contains("/dev/parport0") && secondErrors.first().contains("held by " + holder),
             qPrintable(secondErrors.first()));

    // The first plays on and ends when it is done.
    QCOMPARE(first.mid(1, 6), QStringList({"w888=1", "s1500", "w888=2", "s200", "w888=4", "r888=4"}));
    QCOMPARE(lines("first-err: "), QStringList());
    const qint64 firstMs = milliseconds(first);
    QVERIFY2(firstMs >= 1700 && firstMs < 3000, qPrintable(QString("the first ran %1 ms").arg(firstMs)));

    // On the port: the first's bytes, none of the second's.
    QStringList dataWrites;
    for (const QString &line : readLines(work.filePath("trace.txt"))) {
        const QString access = line.simplified();
        if (access.contains(" W DATA "))
            dataWrites << access.section(' ', -1);
    }
    QCOMPARE(dataWrites, QStringList({"0x01", "0x02", "0x04"}));
}

QTEST_GUILESS_MAIN(PpdevVmTest)
#include "tst_ppdevvm.moc"
