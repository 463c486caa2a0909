// The effect editor's unsaved work in the built program when a signal ends
// it (SIGTERM, SIGINT, SIGHUP of a closed terminal): the program ends at once
// without asking, writes the work to Lumora-effects.recovered.json beside the
// effects file and says so in one line on standard error; the next start
// offers the work back in a status-bar note. The program runs on an X display
// of its own (Xvfb), where the test opens the editor and edits with the keys
// (xdotool), as an operator would.

#include "settings/effectsfile.h"
#include "tests/e2e/lumorarun.h"
#include "tests/e2e/xdisplay.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>

namespace {

constexpr int windowTimeoutMs = XDisplay::windowTimeoutMs;

const UserEffectList pendulum{{QStringLiteral("Маятник"), {1, 2, 4, 8, 4, 2}}};

QString configDirectory(const LumoraRun &run)
{
    return QFileInfo(run.settingsFile()).absolutePath();
}

} // namespace

class TestE2eUnsavedEffects : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(x.start(), QString());
    }

    void signalKeepsTheWorkAndTheNextStartOffersIt_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void signalKeepsTheWorkAndTheNextStartOffersIt()
    {
        QFETCH(int, signalNumber);
        LumoraRun run;
        QCOMPARE(run.setUpError(), QString());
        const QDir config(configDirectory(run));
        const QString effectsFile = config.filePath(QLatin1String(EffectsFile::FileName));
        const QString recoveryFile = config.filePath(QLatin1String(EffectsFile::RecoveryFileName));
        QVERIFY(config.mkpath(QStringLiteral(".")));
        QCOMPARE(writeEffectsFile(effectsFile, pendulum, false).error, QString());
        // English, for keys that xdotool types on any keyboard; the pendulum
        // plays, so the editor opens on it.
        QVERIFY(run.prepareSettings({{"Language", "en"}, {"Effect", 19}}));
        run.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        run.setEnvironment(QStringLiteral("DISPLAY"), x.display());
        run.captureErrors();
        QCOMPARE(run.start(), QString());

        // File → Effect editor…, then lamp 1 of step 1 darkened with the key 1.
        QString why;
        const QString window = x.window(run.processId(), QStringLiteral("^Lumora$"), &why);
        QVERIFY2(!window.isEmpty(), qPrintable(why));
        const int shown = x.visibleWindows(run.processId());
        QCOMPARE(x.type(window, {QStringLiteral("alt+f")}), QString());
        QVERIFY2(LumoraRun::waitUntil([&] { return x.visibleWindows(run.processId()) > shown; }, windowTimeoutMs),
                 "the File menu did not open");
        QCOMPARE(x.type(window, {QStringLiteral("e")}), QString());
        const QString editor = x.window(run.processId(), QStringLiteral("^Effect editor$"), &why);
        QVERIFY2(!editor.isEmpty(), qPrintable(why));
        QCOMPARE(x.type(editor, {QStringLiteral("1")}), QString());
        // The title's "*": the edit has reached the editor.
        QVERIFY2(!x.window(run.processId(), QStringLiteral("^Effect editor\\*$"), &why).isEmpty(), qPrintable(why));

        QCOMPARE(run.endWith(signalNumber), QString());
        const QStringList said = QString::fromUtf8(run.errorOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                     .filter(QStringLiteral("effect editor"));
        QCOMPARE(said, QStringList{QStringLiteral("Lumora: the effect editor's unsaved changes are kept in %1; the next "
                                                  "start offers them back")
                                       .arg(recoveryFile)});
        QCOMPARE(readEffectsFile(recoveryFile).effects, (UserEffectList{{QStringLiteral("Маятник"), {0, 2, 4, 8, 4, 2}}}));
        QCOMPARE(readEffectsFile(effectsFile).effects, pendulum);

        // The next start: the note offers the work; Alt+O brings it into the
        // editor, unsaved, and the file goes.
        QCOMPARE(run.start(), QString());
        const QString again = x.window(run.processId(), QStringLiteral("^Lumora$"), &why);
        QVERIFY2(!again.isEmpty(), qPrintable(why));
        QVERIFY(QFileInfo::exists(recoveryFile));
        QCOMPARE(x.type(again, {QStringLiteral("alt+o")}), QString());
        QVERIFY2(!x.window(run.processId(), QStringLiteral("^Effect editor\\*$"), &why).isEmpty(), qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(recoveryFile), windowTimeoutMs);
        QCOMPARE(readEffectsFile(effectsFile).effects, pendulum);
        QCOMPARE(run.terminate(), QString());
    }

private:
    XDisplay x;
};

QTEST_GUILESS_MAIN(TestE2eUnsavedEffects)
#include "tst_e2e_unsavedeffects.moc"
