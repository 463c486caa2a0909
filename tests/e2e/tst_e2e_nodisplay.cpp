// Started with no display at all, as in a box with no screen: the program
// plays offscreen instead of aborting, says so in one line on standard error,
// its front-panel keys work and SIGTERM ends it with its settings saved.

#include "tests/e2e/lumorarun.h"
#include "tests/e2e/showcheck.h"

#include <QSettings>
#include <QTest>

namespace {

constexpr int stepTimeoutMs = 5000;
const QByteArray offscreenLine = "Lumora: no display";

int linesWith(const QByteArray &text, const QByteArray &part)
{
    int count = 0;
    for (const QByteArray &line : text.split('\n'))
        count += line.contains(part) ? 1 : 0;
    return count;
}

} // namespace

class TestE2eNoDisplay : public QObject
{
    Q_OBJECT

private slots:
    void playsOffscreenWithoutADisplay_data()
    {
        QTest::addColumn<QString>("display");   // DISPLAY and WAYLAND_DISPLAY; unset when null
        QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM; unset when null
        QTest::addColumn<int>("offscreenLines");
        QTest::newRow("nothing names a display") << QString() << QString() << 1;
        QTest::newRow("display variables empty") << QStringLiteral("") << QString() << 1;
        // The user's own choice stands, and needs no word.
        QTest::newRow("offscreen asked for") << QString() << QStringLiteral("offscreen") << 0;
    }

    void playsOffscreenWithoutADisplay()
    {
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(int, offscreenLines);

        LumoraRun run;
        QCOMPARE(run.setUpError(), QString());
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            if (display.isNull())
                run.removeFromEnvironment(QLatin1String(name));
            else
                run.setEnvironment(QLatin1String(name), display);
        }
        if (platform.isNull())
            run.removeFromEnvironment(QStringLiteral("QT_QPA_PLATFORM"));
        else
            run.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), platform);
        run.captureErrors();
        std::uint64_t cursor = run.cursor();
        QCOMPARE(run.start(), QString());
        QCOMPARE(run.waitForDataWrites(cursor, 3, stepTimeoutMs).size(), std::size_t(3));

        // The effect key, held until the lamps play the running shadow.
        const int heldMs = run.holdKeyUntil(
            dlportio::statusWithKeyHeld(dlportio::FrontPanelKey::Effect),
            [&] {
                for (const dlportio::RegisterWrite &write : run.writesSince(cursor)) {
                    if (write.address == dlportio::dataAddress && isRunningShadow(write.value))
                        return true;
                }
                return false;
            },
            stepTimeoutMs);
        QVERIFY(heldMs >= 0);

        QCOMPARE(run.terminate(), QString());
        QCOMPARE(QSettings(run.settingsFile(), QSettings::IniFormat).value("Effect", -1).toInt(), 1);
        const QByteArray errors = run.errorOutput();
        QVERIFY2(linesWith(errors, offscreenLine) == offscreenLines, errors.constData());
        if (offscreenLines > 0)
            QVERIFY2(linesWith(errors, "lumora-port watch") == 1, errors.constData());
    }
};

QTEST_GUILESS_MAIN(TestE2eNoDisplay)
#include "tst_e2e_nodisplay.moc"
