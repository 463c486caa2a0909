// A first start where there is no parallel port: the program plays on the
// simulated port, and the status bar's button opens the virtual front panel
// (lumora-panel) on it. That panel ends with the program, whether the program
// is closed or killed; a panel the user started by hand stays. On an X display
// of the test's own (Xvfb), keys by xdotool, in English for keys that xdotool
// types on any keyboard.

#include "tests/e2e/lumorarun.h"
#include "tests/e2e/xdisplay.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

constexpr int endTimeoutMs = 10000;

// The running children of process parent whose program is called name.
QList<qint64> childrenNamed(qint64 parent, const QByteArray &name)
{
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        if (!isPid || !status.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = status.readAll();
        if (text.contains("\nPPid:\t" + QByteArray::number(parent) + '\n') && text.startsWith("Name:\t" + name + '\n'))
            found.append(pid);
    }
    return found;
}

// Gone, or ended and not yet reaped by whoever took it over.
bool hasEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

QByteArray commandLineOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll().replace('\0', ' ').trimmed() : QByteArray();
}

} // namespace

class TestE2eLampPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(x.start(), QString()); }

    void panelOpenedByTheProgramEndsWithIt_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("closed by SIGTERM") << SIGTERM;
        QTest::newRow("killed") << SIGKILL;
    }

    void panelOpenedByTheProgramEndsWithIt()
    {
        QFETCH(int, signalNumber);
        LumoraRun run;
        QCOMPARE(run.setUpError(), QString());
        QVERIFY(run.prepareSettings({{"Language", "en"}}));
        // No port of any kind: the library's own choice ends on the simulated port.
        QTemporaryDir noPorts;
        QVERIFY(noPorts.isValid());
        for (const char *name : {"DEV", "PROC", "SYS"}) {
            QVERIFY(QDir(noPorts.path()).mkdir(QLatin1String(name)));
            run.setEnvironment(QStringLiteral("DLPORTIO_TEST_%1_DIR").arg(QLatin1String(name)),
                               noPorts.filePath(QLatin1String(name)));
        }
        for (const char *name : {"DLPORTIO_PORT", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"})
            run.removeFromEnvironment(QLatin1String(name));
        run.setEnvironment(QStringLiteral("DISPLAY"), x.display());
        run.captureErrors();
        QCOMPARE(run.start(), QString());

        QString why;
        const QString window = x.window(run.processId(), QStringLiteral("^Lumora$"), &why);
        QVERIFY2(!window.isEmpty(), qPrintable(why));
        QCOMPARE(x.type(window, {QStringLiteral("alt+l")}), QString());  // Show the lamps
        QList<qint64> panels;
        QVERIFY2(LumoraRun::waitUntil([&] { return !(panels = childrenNamed(run.processId(), "lumora-panel")).isEmpty(); },
                                      endTimeoutMs),
                 "no panel was opened");
        QCOMPARE(panels.size(), 1);
        const qint64 panel = panels.first();
        QVERIFY2(!x.window(panel, QStringLiteral("front panel$"), &why).isEmpty(), qPrintable(why));
        const QString setting = QStringLiteral("sim:%1/DLPortIO.sim").arg(QDir(run.directory()).filePath("runtime"));
        QCOMPARE(commandLineOf(panel), QStringLiteral(LUMORA_PANEL " --port %1").arg(setting).toUtf8());

        // One the user starts by hand (here on a port of its own).
        QProcess byHand;
        byHand.setProcessEnvironment(run.environment());
        byHand.setProcessChannelMode(QProcess::ForwardedChannels);
        byHand.start(QStringLiteral(LUMORA_PANEL), {QStringLiteral("--port"), "sim:" + noPorts.filePath("own.sim")});
        QVERIFY(byHand.waitForStarted());
        QVERIFY2(!x.window(byHand.processId(), QStringLiteral("front panel$"), &why).isEmpty(), qPrintable(why));

        if (signalNumber == SIGTERM)
            QCOMPARE(run.terminate(), QString());
        else
            QVERIFY(run.signalAndWait(signalNumber));
        QVERIFY2(LumoraRun::waitUntil([&] { return hasEnded(panel); }, endTimeoutMs),
                 "the panel the program opened outlives it");
        // Closed, the program ends its panel as the panel expects (SIGTERM,
        // on which it lets go of a key held at that moment), not by killing
        // it at the last moment with a warning on the terminal.
        if (signalNumber == SIGTERM) {
            const QByteArray errors = run.errorOutput();
            QVERIFY2(!errors.contains("QProcess"), errors.constData());
        }
        QCOMPARE(byHand.state(), QProcess::Running);
        byHand.terminate();
        QVERIFY(byHand.waitForFinished(endTimeoutMs));
        QCOMPARE(byHand.exitCode(), 0);
    }

private:
    XDisplay x;
};

QTEST_GUILESS_MAIN(TestE2eLampPanel)
#include "tst_e2e_lamppanel.moc"
