// The USB-DMX output against the kernel's real ftdi_sio driver: the probe
// plays on /dev/ttyUSB0 in the QEMU VM of tools/qemu-lpt, whose USB serial
// adapter is QEMU's FTDI chip. The host parses what the adapter sent into
// frames and reads the line settings and breaks from QEMU's trace.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int frameSize = 513;

QByteArray frameOf(int data)
{
    QByteArray frame(frameSize, '\0');
    for (int lamp = 0; lamp < 8; ++lamp) {
        if ((data >> lamp) & 1)
            frame[1 + lamp] = char(255);
    }
    return frame;
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// One FTDI vendor request as QEMU's trace shows it, with its time in seconds.
struct Control
{
    double atSeconds;
    int request;
    int value;
};

QList<Control> controls(const QStringList &trace)
{
    // "<pid>@<unix time>:usb_serial_handle_control dev 0:1 got control 0x4004, value 0x5008"
    const QRegularExpression pattern("@([0-9.]+):usb_serial_handle_control .*got control 0x([0-9a-f]+), value 0x([0-9a-f]+)");
    QList<Control> found;
    for (const QString &line : trace) {
        const auto match = pattern.match(line);
        if (match.hasMatch())
            found.append({match.captured(1).toDouble(), match.captured(2).toInt(nullptr, 16),
                          match.captured(3).toInt(nullptr, 16)});
    }
    return found;
}

} // namespace

class DmxUsbVmTest : public QObject
{
    Q_OBJECT

private slots:
    void framesThroughFtdiSio();
};

void DmxUsbVmTest::framesThroughFtdiSio()
{
    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    const QStringList arguments{"--library", DLPORTIO_LIBRARY, "--work", work.path(), "--timeout", "150",
                                "--usb-serial", "--env", "DLPORTIO_PORT=dmxusb:/dev/ttyUSB0",
                                "--", DLPORTIO_PROBE, DLPORTIO_LIBRARY, "w888=165", "s500", "w888=90", "s500"};
    QProcess run;
    run.start(RUN_VM_CHECK, arguments);
    QVERIFY2(run.waitForFinished(170000), "the VM run did not end");
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
             qPrintable(QString("run-vm-check.sh exit %1 (124: VM timed out, 125: VM or harness failed, "
                                "e.g. qemu missing):\n%2")
                            .arg(run.exitCode())
                            .arg(QString::fromUtf8(run.readAllStandardError()))));

    // The probe did its accesses and the library had nothing to complain of.
    QCOMPARE(readLines(work.filePath("output.txt")), QStringList({"w888=165", "s500", "w888=90", "s500"}));

    // What left the adapter: whole frames, start code 0 and 512 slots, first
    // dark, then lamps 1, 3, 6 and 8 (165), then lamps 2, 4, 5 and 7 (90).
    QFile sent(work.filePath("usbserial.bin"));
    QVERIFY(sent.open(QIODevice::ReadOnly));
    const QByteArray bytes = sent.readAll();
    QVERIFY2(bytes.size() > 0 && bytes.size() % frameSize == 0, qPrintable(QString::number(bytes.size())));
    const QList<QByteArray> order{frameOf(0), frameOf(165), frameOf(90)};
    QList<int> counts{0, 0, 0};
    int stage = 0;
    for (int at = 0; at < bytes.size(); at += frameSize) {
        const QByteArray frame = bytes.mid(at, frameSize);
        while (stage < order.size() && frame != order[stage])
            ++stage;
        QVERIFY2(stage < order.size(), qPrintable("unexpected frame " + QString::number(at / frameSize) + ": "
                                                  + QString::fromLatin1(frame.left(12).toHex(' '))));
        ++counts[stage];
    }
    // Half a second each: about 20 frames at 40 a second, never more; the
    // emulated machine may fall behind, so only the upper bound is tight.
    QVERIFY2(counts[1] >= 5 && counts[1] <= 22, qPrintable(QString::number(counts[1])));
    QVERIFY2(counts[2] >= 5 && counts[2] <= 22, qPrintable(QString::number(counts[2])));
    const int frames = bytes.size() / frameSize;

    // The line as ftdi_sio set the chip: 250000 baud; FTDI SET_DATA (0x4004)
    // 0x1008 = 8 data bits, no parity, 2 stop bits; the same with the break
    // bit (0x4000) on and off around every frame.
    const QStringList trace = readLines(work.filePath("trace.log"));
    QVERIFY2(!trace.filter(QRegularExpression("usb_serial_set_baud .*baud rate 250000$")).isEmpty(),
             qPrintable(trace.filter("usb_serial").join('\n')));
    constexpr int setData = 0x4004;
    QList<double> breakOn;
    QList<double> breakOff;
    bool lineSet = false;
    for (const Control &control : controls(trace)) {
        if (control.request != setData)
            continue;
        if (control.value == 0x1008) {
            if (!breakOn.isEmpty())
                breakOff << control.atSeconds;
            lineSet = true;
        } else if (control.value == 0x5008) {
            QVERIFY2(lineSet, "a break before the line was set to 8N2");
            breakOn << control.atSeconds;
        } else if (lineSet) {
            // Before, the serial driver's own defaults at open (9600 8N1).
            QFAIL(qPrintable(QString("SET_DATA 0x%1 after the line was set to 8N2").arg(control.value, 0, 16)));
        }
    }
    QCOMPARE(breakOn.size(), frames);
    QCOMPARE(breakOff.size(), frames);
    for (int i = 0; i < frames; ++i)
        QVERIFY2(breakOff[i] - breakOn[i] >= 100e-6,
                 qPrintable(QString("break %1 lasted %2 us").arg(i).arg((breakOff[i] - breakOn[i]) * 1e6)));
}

QTEST_GUILESS_MAIN(DmxUsbVmTest)
#include "tst_dmxusbvm.moc"
