// The real engine thread on a real parallel port: the port worker loads our
// driver library beside itself inside the QEMU VM of tools/qemu-lpt, whose LPT1
// is driven by Linux's parport_pc and ppdev drivers, and the host checks QEMU's
// record of every register access.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

struct Access
{
    double seconds;
    QString kind;      // "R" or "W"
    QString register_; // DATA, STATUS or CONTROL
    int value;
};

QList<Access> readTrace(const QString &path)
{
    QList<Access> accesses;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return accesses;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.simplified().split(' ');
        if (f.size() == 4)
            accesses.append({f[0].toDouble(), f[1], f[2], f[3].toInt(nullptr, 16)});
    }
    return accesses;
}

} // namespace

class EngineVmTest : public QObject
{
    Q_OBJECT

private slots:
    void engineStepsOnTheRealDriver();
};

void EngineVmTest::engineStepsOnTheRealDriver()
{
    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    // In the VM the library lies beside the program, where the worker looks first.
    const QString program = QStringLiteral(ENGINE_VM_RUN);
    const QString besideProgram = program.section('/', 0, -2) + "/libDLPortIO.so";
    const QStringList arguments{"--library", QStringLiteral(DLPORTIO_LIBRARY) + ':' + besideProgram,
                                "--work", work.path(), "--timeout", "100",
                                "--", program, "1500", "0"};
    QProcess run;
    run.start(QStringLiteral(RUN_VM_CHECK), arguments);
    QVERIFY2(run.waitForFinished(115000), "the VM run did not end");
    QFile output(work.filePath("output.txt"));
    QVERIFY(output.open(QIODevice::ReadOnly));
    const QString printed = QString::fromUtf8(output.readAll());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
             qPrintable(QString("exit %1 (124: VM timed out, 125: VM or harness failed)\n%2\n%3")
                            .arg(run.exitCode())
                            .arg(QString::fromUtf8(run.readAllStandardError()), printed)));
    QVERIFY2(printed.contains("library ready"), qPrintable(printed));
    QVERIFY2(!printed.contains("DLPortIO:"), qPrintable(printed));
    // QEMU's status lines show no key code, so no key changed anything.
    QVERIFY2(printed.contains("effect=0 direction=1"), qPrintable(printed));

    const QList<Access> trace = readTrace(work.filePath("trace.txt"));
    QList<Access> dataWrites;
    bool indicatorsReset = false;
    int statusReads = 0;
    for (const Access &access : trace) {
        if (access.kind == "W" && access.register_ == "DATA")
            dataWrites.append(access);
        else if (access.kind == "W" && access.register_ == "CONTROL" && access.value == 11 && dataWrites.isEmpty())
            indicatorsReset = true;  // the engine starts with all four indicator lines low
        else if (access.kind == "R" && access.register_ == "STATUS")
            ++statusReads;
    }
    QVERIFY2(indicatorsReset, "no control write of 11 before the first step");

    // With no delay the running light takes one step a tick: 1, 2, 4, ... 128, 1, ...
    QVERIFY2(dataWrites.size() >= 60, qPrintable(QString::number(dataWrites.size())));
    for (int i = 0; i < dataWrites.size(); ++i)
        QCOMPARE(dataWrites[i].value, 1 << (i % 8));
    QVERIFY2(statusReads >= dataWrites.size(), "a status read (key scan) in every tick");

    // Ticks 10 ms apart: the median gap between steps, in the VM's rough time.
    QList<double> gaps;
    for (int i = 1; i < dataWrites.size(); ++i)
        gaps.append((dataWrites[i].seconds - dataWrites[i - 1].seconds) * 1000);
    std::sort(gaps.begin(), gaps.end());
    const double medianMs = gaps[gaps.size() / 2];
    QVERIFY2(medianMs > 8 && medianMs < 12, qPrintable(QString("median step %1 ms").arg(medianMs)));
}

QTEST_GUILESS_MAIN(EngineVmTest)
#include "tst_enginevm.moc"
