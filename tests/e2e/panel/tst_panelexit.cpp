// The built lumora-panel on an X display of its own (Xvfb), holding a key
// pressed with the keyboard (xdotool), lets go of it on the port however it is
// ended: a closed terminal, SIGTERM, or its display gone.

#include "port/simport.h"
#include "tests/port/simfilebytes.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

constexpr int reverseKeyStatus = 63;  // the panel's key 1

// A program that must end within timeoutMs; its stdout, or why not.
bool runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
             QString &output, int timeoutMs = 15000)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished();
        output = program + " " + arguments.join(' ') + ": " + tool.errorString();
        return false;
    }
    output = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        output = program + " " + arguments.join(' ') + " failed: " + QString::fromUtf8(tool.readAllStandardError());
        return false;
    }
    return true;
}

} // namespace

class TestPanelExit : public QObject
{
    Q_OBJECT

private slots:
    void keyLetGoOnEveryExit_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("closed terminal (SIGHUP)") << "SIGHUP";
        QTest::newRow("SIGTERM") << "SIGTERM";
        QTest::newRow("display gone") << "display";
    }

    void keyLetGoOnEveryExit()
    {
        QFETCH(QString, ending);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString simFile = dir.filePath("port.sim");
        QVERIFY(dlportio::SimPort::open(simFile.toStdString()).port);

        // An X server of its own, which says its display number when it is ready.
        QProcess server;
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
        QVERIFY2(server.waitForStarted(10000), "Xvfb (package xvfb) is needed: " + server.errorString().toUtf8());
        QVERIFY2(server.waitForReadyRead(15000), "Xvfb did not say its display");
        const QString display = ':' + QString::fromUtf8(server.readAllStandardOutput()).trimmed();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        QProcess panel;
        panel.setProcessEnvironment(environment);
        panel.setProcessChannelMode(QProcess::ForwardedChannels);
        panel.start(QStringLiteral(LUMORA_PANEL), {"--port", "sim:" + simFile});
        QVERIFY(panel.waitForStarted(10000));

        // Key 1 held down on the panel's window.
        QString window;
        QVERIFY2(runTool("xdotool", {"search", "--sync", "--onlyvisible", "--pid", QString::number(panel.processId())},
                         environment, window),
                 qPrintable("xdotool (package xdotool) is needed: " + window));
        window = window.section('\n', 0, 0);
        QString ignored;
        QVERIFY2(runTool("xdotool", {"windowfocus", "--sync", window}, environment, ignored), qPrintable(ignored));
        QVERIFY2(runTool("xdotool", {"keydown", "1"}, environment, ignored), qPrintable(ignored));
        QTRY_COMPARE_WITH_TIMEOUT(simfile::statusByte(simFile), reverseKeyStatus, 10000);

        if (ending == "SIGHUP")
            ::kill(pid_t(panel.processId()), SIGHUP);
        else if (ending == "SIGTERM")
            ::kill(pid_t(panel.processId()), SIGTERM);
        else
            server.terminate();
        QVERIFY2(panel.waitForFinished(10000), "the panel did not end");
        // Let go in the file itself, not only by the rule for a holder that has gone.
        QCOMPARE(simfile::statusByte(simFile), 127);

        server.terminate();
        server.waitForFinished(10000);
    }
};

QTEST_GUILESS_MAIN(TestPanelExit)
#include "tst_panelexit.moc"
