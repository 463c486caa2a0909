// Remote control in the real program: off by default, it loads none of Qt
// HttpServer, Qt WebSockets and libqrencode; --remote and a stored choice
// that is on load them and serve the page, and --remote prints the page's
// address and the pairing code on standard output.

#include "tests/e2e/lumorarun.h"
#include "tests/support/localhttp.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The libraries of remote control that the process has mapped.
QStringList remoteLibrariesLoaded(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc maps)")};
    const QByteArray text = maps.readAll();
    QStringList found;
    for (const char *library : {"libQt6HttpServer", "libQt6WebSockets", "libqrencode", "lumora-remote"}) {
        if (text.contains(library))
            found.append(QLatin1String(library));
    }
    return found;
}

int statusOfGet(int port)
{
    return statusOfLocalRequest(port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

} // namespace

class TestE2eRemote : public QObject
{
    Q_OBJECT

private slots:
    void remoteControlLoadsOnlyWhenUsed_data();
    void remoteControlLoadsOnlyWhenUsed();
};

void TestE2eRemote::remoteControlLoadsOnlyWhenUsed_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("serves");
    QTest::newRow("off") << "off" << false;
    QTest::newRow("--remote=ADDRESS:PORT") << "option" << true;
    QTest::newRow("--remote on the stored port") << "option alone" << true;
    QTest::newRow("stored choice on") << "stored" << true;
}

void TestE2eRemote::remoteControlLoadsOnlyWhenUsed()
{
    QFETCH(QString, how);
    QFETCH(bool, serves);

    LumoraRun run(ProgramRun::Output::ErrorsOnly);
    QCOMPARE(run.setUpError(), QString());
    const int port = freePort();
    QStringList arguments;
    if (how == QLatin1String("option"))
        arguments << QStringLiteral("--remote=127.0.0.1:%1").arg(port);
    if (how == QLatin1String("option alone"))
        arguments << QStringLiteral("--remote");
    QVariantMap settings{{QStringLiteral("Remote Control Port"), port}};
    if (how == QLatin1String("stored"))
        settings.insert(QStringLiteral("Remote Control"), 1);
    QVERIFY(run.prepareSettings(settings));
    const QString out = run.directory() + QStringLiteral("/stdout.txt");
    run.setStandardOutputFile(out);
    QCOMPARE(run.start(QString(), QString(), arguments), QString());

    if (serves) {
        QTRY_COMPARE_WITH_TIMEOUT(statusOfGet(port), 200, 10000);
        QCOMPARE(remoteLibrariesLoaded(run.processId()),
                 (QStringList{"libQt6HttpServer", "libQt6WebSockets", "libqrencode", "lumora-remote"}));
    } else {
        // The window is up and the show plays: what is loaded now is what the start loads.
        std::uint64_t cursor = run.cursor();
        QVERIFY(!run.waitForDataWrites(cursor, 2, 5000).empty());
        QCOMPARE(remoteLibrariesLoaded(run.processId()), QStringList());
        QCOMPARE(statusOfGet(port), 0);
    }
    QCOMPARE(run.terminate(), QString());

    QFile printed(out);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(printed.readAll());
    if (how.startsWith(QLatin1String("option"))) {
        const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
        const QRegularExpression code(QStringLiteral("pairing code: ([0-9]{6})"));
        const QRegularExpressionMatch match = code.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        QVERIFY2(text.contains(url + QLatin1Char('#') + match.captured(1)), qPrintable(text));
    } else {
        // The code goes to standard output only when --remote asked for it.
        QVERIFY2(!text.contains(QLatin1String("pairing code")), qPrintable(text));
    }
}

QTEST_MAIN(TestE2eRemote)
#include "tst_e2e_remote.moc"
