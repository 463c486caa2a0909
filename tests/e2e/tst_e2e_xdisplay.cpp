// Started on an X display that answers (Xvfb of the test's own, with no
// other client, as an X server right after its start has), the program shows
// its window there and says nothing of playing offscreen, also where a
// Wayland display is named that is gone: Qt then falls back to X.

#include "tests/e2e/lumorarun.h"
#include "tests/e2e/xdisplay.h"

#include <QTest>

class TestE2eXDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(x.start(), QString()); }

    void servedDisplayGetsTheWindow_data()
    {
        QTest::addColumn<QString>("wayland");  // WAYLAND_DISPLAY; unset when null
        QTest::newRow("X alone") << QString();
        QTest::newRow("beside a Wayland socket that is gone") << QStringLiteral("wayland-77");
    }

    void servedDisplayGetsTheWindow()
    {
        QFETCH(QString, wayland);
        LumoraRun run;
        QCOMPARE(run.setUpError(), QString());
        run.removeFromEnvironment(QStringLiteral("QT_QPA_PLATFORM"));
        run.setEnvironment(QStringLiteral("DISPLAY"), x.display());
        if (wayland.isNull())
            run.removeFromEnvironment(QStringLiteral("WAYLAND_DISPLAY"));
        else
            run.setEnvironment(QStringLiteral("WAYLAND_DISPLAY"), wayland);
        run.captureErrors();
        std::uint64_t cursor = run.cursor();
        QCOMPARE(run.start(), QString());

        QString why;
        QVERIFY2(!x.window(run.processId(), QStringLiteral("^Lumora$"), &why).isEmpty(), qPrintable(why));
        QCOMPARE(run.waitForDataWrites(cursor, 3, XDisplay::windowTimeoutMs).size(), std::size_t(3));
        QCOMPARE(run.terminate(), QString());
        const QByteArray errors = run.errorOutput();
        QVERIFY2(!errors.contains("Lumora: no display"), errors.constData());
    }

private:
    XDisplay x;
};

QTEST_GUILESS_MAIN(TestE2eXDisplay)
#include "tst_e2e_xdisplay.moc"
