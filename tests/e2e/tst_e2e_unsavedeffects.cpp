// The effect editor's unsaved work in the built program when a signal ends
// it (SIGTERM, SIGINT, SIGHUP of a closed terminal): the program ends at once
// without asking, writes the work to Lumora-effects.recovered.json beside the
// effects file and says so in one line on standard error; the next start
// offers the work back in a status-bar note. The program runs on an X display
// of its own (Xvfb), where the test opens the editor and edits with the keys
// (xdotool), as an operator would.

#include "settings/effectsfile.h"
#include "tests/e2e/lumorarun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

constexpr int windowTimeoutMs = 15000;

const UserEffectList pendulum{{QStringLiteral("Маятник"), {1, 2, 4, 8, 4, 2}}};

// A program that must end within timeoutMs: its standard output, or why not.
QString runTool(const QStringList &command, const QProcessEnvironment &environment, bool *ok)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(command.first(), command.mid(1));
    *ok = false;
    if (!tool.waitForFinished(windowTimeoutMs)) {
        tool.kill();
        tool.waitForFinished();
        return command.join(QLatin1Char(' ')) + QStringLiteral(": ") + tool.errorString();
    }
    const QString out = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return command.join(QLatin1Char(' ')) + QStringLiteral(" failed: ") + QString::fromUtf8(tool.readAllStandardError());
    *ok = true;
    return out;
}

// An X server of the test's own, and xdotool on it.
class XDisplay
{
public:
    // Empty once the server runs, else why not.
    QString start()
    {
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp")});
        if (!server.waitForStarted(10000))
            return QStringLiteral("Xvfb (package xvfb) is needed: ") + server.errorString();
        if (!server.waitForReadyRead(15000))
            return QStringLiteral("Xvfb did not say its display");
        name = QLatin1Char(':') + QString::fromUtf8(server.readAllStandardOutput()).trimmed();
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), name);
        return {};
    }

    ~XDisplay()
    {
        server.terminate();
        server.waitForFinished(10000);
    }

    QString display() const { return name; }

    // xdotool with these arguments: its output, and whether it did its work.
    QString xdotool(const QStringList &arguments, bool *ok) const
    {
        return runTool(QStringList{QStringLiteral("xdotool")} + arguments, environment, ok);
    }

    // The first visible window of process pid whose title matches the
    // regular expression title, once there is one.
    QString window(qint64 pid, const QString &title, QString *why) const
    {
        bool ok = false;
        const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"),
                                       QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid),
                                       QStringLiteral("--name"), title},
                                      &ok);
        if (!ok)
            *why = QStringLiteral("no window \"%1\": %2").arg(title, found);
        return ok ? found.section(QLatin1Char('\n'), 0, 0) : QString();
    }

    int visibleWindows(qint64 pid) const
    {
        bool ok = false;
        const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                       QString::number(pid)},
                                      &ok);
        return ok ? int(found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) : 0;
    }

    // Gives window the keyboard and types keys, one xdotool key argument each.
    QString type(const QString &window, const QStringList &keys) const
    {
        bool ok = false;
        QString answer = xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, &ok);
        if (ok)
            answer = xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--window"), window} + keys, &ok);
        return ok ? QString() : answer;
    }

private:
    QProcess server;
    QString name;
    QProcessEnvironment environment;
};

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
