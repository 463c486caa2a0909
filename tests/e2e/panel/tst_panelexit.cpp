// The built lumora-panel on an X display of its own (Xvfb), holding a key
// pressed with the keyboard (xdotool), lets go of it on the port however it is
// ended: a closed terminal, SIGTERM, or its display gone. Without a display
// that answers it says why in one line instead of aborting.

#include "port/simport.h"
#include "tests/e2e/xdisplay.h"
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

    // A display named that nobody serves made Qt abort the panel ("could not
    // connect to display", SIGABRT); --check-display tells run-show.sh
    // whether to open the panel or show the lamps in the terminal.
    void withoutADisplayItSaysWhy_data()
    {
        QTest::addColumn<QString>("display");         // DISPLAY; "unserved": a number nobody serves
        QTest::addColumn<QString>("waylandDisplay");  // WAYLAND_DISPLAY
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");            // the line on standard error: %1 the display, %2 XDG_RUNTIME_DIR
        const QString unserved = QStringLiteral("unserved");
        const QString panelLine = QStringLiteral(": the panel needs a screen; lumora-port watch shows the lamps in a "
                                                 "terminal");
        QTest::newRow("X display nobody serves")
            << unserved << QString() << QStringList()
            << "lumora-panel: no display could be reached (DISPLAY=%1: no X server answers there)" + panelLine;
        QTest::newRow("Wayland socket gone")
            << QString() << "lumora-test-gone" << QStringList()
            << "lumora-panel: no display could be reached (WAYLAND_DISPLAY=lumora-test-gone: %2/lumora-test-gone: "
               "No such file or directory)" + panelLine;
        QTest::newRow("no display at all")
            << QString() << QString() << QStringList()
            << "lumora-panel: no display (DISPLAY and WAYLAND_DISPLAY are unset)" + panelLine;
        QTest::newRow("asked, X display nobody serves")
            << unserved << QString() << QStringList{"--check-display"}
            << QStringLiteral("lumora-panel: no display could be reached (DISPLAY=%1: no X server answers there)");
        QTest::newRow("asked, served") << QStringLiteral("served") << QString() << QStringList{"--check-display"}
                                       << QString();
    }

    void withoutADisplayItSaysWhy()
    {
        QFETCH(QString, display);
        QFETCH(QString, waylandDisplay);
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        XDisplay served;
        if (display == "served") {
            QCOMPARE(served.start(), QString());
            display = served.display();
        } else if (display == "unserved") {
            display = QStringLiteral(":%1").arg(unservedDisplayNumber());
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("XDG_RUNTIME_DIR", dir.path());
        if (!display.isEmpty())
            environment.insert("DISPLAY", display);
        if (!waylandDisplay.isEmpty())
            environment.insert("WAYLAND_DISPLAY", waylandDisplay);

        QProcess panel;
        panel.setProcessEnvironment(environment);
        panel.start(QStringLiteral(LUMORA_PANEL), arguments << "--port" << "sim:" + dir.filePath("port.sim"));
        QVERIFY(panel.waitForFinished(15000));
        QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(panel.exitCode(), said.isEmpty() ? 0 : 1);
        said.replace(QLatin1String("%1"), display).replace(QLatin1String("%2"), dir.path());
        QCOMPARE(QString::fromUtf8(panel.readAllStandardError()).trimmed(), said);
    }
};

QTEST_GUILESS_MAIN(TestPanelExit)
#include "tst_panelexit.moc"
