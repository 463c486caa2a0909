// The window's port note: what it says for each thing the driver library
// reports, that it follows the port while the program runs, and what it says
// with our library on ports that cannot be played (portnote-window builds the
// window as the program does, in a process of its own per case, since the
// library chooses once per process).

#include "engine/portlibraryinfo.h"
#include "port/simport.h"
#include "tests/support/fakesystem.h"
#include "tests/support/filepermissions.h"
#include "tests/ui/windowtestsupport.h"
#include "ui/mainwindow.h"
#include "ui/portstatusnote.h"
#include "ui/portstatuswatch.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(PortLibraryState)

namespace {

const QString restart = QStringLiteral("Доступа к порту не будет до перезапуска программы.");

PortLibraryState playing(const QString &setting)
{
    PortLibraryState state;
    state.setting = setting;
    return state;
}

PortLibraryState withProblem(const QString &setting, const PortProblem &problem)
{
    PortLibraryState state = playing(setting);
    state.problem = problem;
    return state;
}

PortLibraryState fellBack(const QString &from, const PortProblem &problem)
{
    PortLibraryState state = playing(QStringLiteral("sim:/run/user/1000/DLPortIO.sim"));
    state.fallbackFrom = from;
    state.fallbackProblem = problem;
    return state;
}

QString noteOf(const MainWindow &window)
{
    const auto *label = window.findChild<QLabel *>(QStringLiteral("portStatusLabel"));
    return label ? label->text() : QString();
}

// portnote-window in a process of its own, printing its notes as they come.
struct NoteWindowRun
{
    QProcess process;
    QStringList notes;
    QString errors;

    void start(const QProcessEnvironment &environment, int milliseconds)
    {
        // A first start follows the locale: Russian for C, whatever the machine's.
        QProcessEnvironment russian = environment;
        russian.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process.setProcessEnvironment(russian);
        process.setChildProcessModifier(obeyFilePermissionsAfterExec);
        process.start(QStringLiteral(PORTNOTE_WINDOW),
                      {QFileInfo(QStringLiteral(DLPORTIO_LIBRARY)).path(), QString::number(milliseconds)});
    }

    // Waits for a note that contains text; true when it came.
    bool waitForNote(const QString &text, int timeoutMs = 15000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            readNotes();
            for (const QString &note : notes) {
                if (note.contains(text))
                    return true;
            }
            if (process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(100);
        }
        return false;
    }

    bool finish()
    {
        const bool ended = process.waitForFinished(30000);
        readNotes();
        errors += QString::fromUtf8(process.readAllStandardError());
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

private:
    void readNotes()
    {
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).chopped(1);
            if (line.startsWith("note:"))
                notes << line.mid(5);
        }
    }
};

} // namespace

class WindowPortNoteTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noteSaysWhatTheLibrarySays_data();
    void noteSaysWhatTheLibrarySays();
    void noteFollowsThePort();
    void noteFollowsTheLanguage();
    void libraryThatCannotSayLeavesNoNote();
    void realPortNotReachable();
    void simulatedPortPlayedByAnother();
    void simulatedPortFileCutShort();

private:
    SettingsSandbox sandbox;
};

void WindowPortNoteTest::initTestCase()
{
    QVERIFY(sandbox.isValid());
    // The texts below are the Russian ones, whatever the machine's locale.
    sandbox.store({{QStringLiteral("Language"), QStringLiteral("ru")}});
}

void WindowPortNoteTest::noteSaysWhatTheLibrarySays_data()
{
    QTest::addColumn<PortLibraryState>("state");
    QTest::addColumn<QString>("note");

    QTest::newRow("plays") << playing("/dev/parport0") << QString();
    QTest::newRow("fell back: not in group lp")
        << fellBack("/dev/parport0", {"no-permission", "cannot open", {}})
        << "Настоящий порт /dev/parport0 недоступен: нет прав на устройство: добавьте пользователя в группу lp и "
           "войдите в систему снова (или «Файл → Установить драйвер»). Играет имитация порта "
           "(sim:/run/user/1000/DLPortIO.sim).";
    QTest::newRow("fell back: no ppdev")
        << fellBack("/dev/parport1", {"no-ppdev-module", "load ppdev", {}})
        << "Настоящий порт /dev/parport1 недоступен: не загружен модуль ядра ppdev: выполните «sudo modprobe ppdev» "
           "(или «Файл → Установить драйвер»). Играет имитация порта (sim:/run/user/1000/DLPortIO.sim).";
    QTest::newRow("held by another")
        << withProblem("/dev/parport0", {"held-by", "held by lumora (pid 42)", "lumora (pid 42)"})
        << "Порт /dev/parport0 недоступен: его держит lumora (pid 42); закройте эту программу. " + restart;
    QTest::newRow("no such device") << withProblem("/dev/parport7", {"not-found", "no parallel port", {}})
                                    << "Порт /dev/parport7 недоступен: такого устройства нет. " + restart;
    QTest::newRow("no room for the file")
        << withProblem("sim:/run/x.sim", {"no-space", "cannot reserve", {}})
        << "Порт sim:/run/x.sim недоступен: не хватает места для файла имитации порта. " + restart;
    QTest::newRow("file cut short")
        << withProblem("sim:/run/x.sim", {"file-shrunk", "cut short", {}})
        << "Порт sim:/run/x.sim недоступен: файл имитации порта укорочен (его обрезали, или файловая система "
           "переполнена). " + restart;
    QTest::newRow("a reason this program does not know: the library's words")
        << withProblem("artnet:10.0.0.7", {"no-route", "no route to 10.0.0.7", {}})
        << "Порт artnet:10.0.0.7 недоступен: no route to 10.0.0.7. " + restart;
}

void WindowPortNoteTest::noteSaysWhatTheLibrarySays()
{
    QFETCH(PortLibraryState, state);
    QFETCH(QString, note);
    QCOMPARE(portStateNote(state), note);
}

void WindowPortNoteTest::noteFollowsThePort()
{
    auto window = buildWindow();
    PortLibraryState state = playing("sim:/run/x.sim");
    int asked = 0;
    window->followPortLibrary([&] {
        ++asked;
        return std::optional<PortLibraryState>(state);
    });
    auto *watch = window->findChild<PortStatusWatch *>();
    QVERIFY(watch);
    QCOMPARE(asked, 1);
    QCOMPARE(noteOf(*window), QString());
    QVERIFY(watch->isWatching());

    // The file is cut short while the program runs: the next look says so,
    // for good, and the watch rests since nothing brings the port back.
    state.problem = PortProblem{"file-shrunk", "cut short", {}};
    watch->check();
    QCOMPARE(noteOf(*window), portStateNote(state));
    QVERIFY(!noteOf(*window).isEmpty());
    QVERIFY(!watch->isWatching());
    QCOMPARE(asked, 2);
}

void WindowPortNoteTest::noteFollowsTheLanguage()
{
    auto window = buildWindow();
    const PortLibraryState state = fellBack("/dev/parport0", {"held-by", "held by lp0", "lp0"});
    window->followPortLibrary([&] { return std::optional<PortLibraryState>(state); });
    const QString russian = noteOf(*window);
    QCOMPARE(russian, portStateNote(state));

    const auto choose = [&](const char *entry) {
        child<QAction>(window.get(), entry)->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    };
    choose("actionLanguageEnglish");
    QCOMPARE(noteOf(*window), QString("The real port /dev/parport0 cannot be used: lp0 holds it; close that program. "
                                      "The simulated port plays (sim:/run/user/1000/DLPortIO.sim)."));
    choose("actionLanguageRussian");
    QCOMPARE(noteOf(*window), russian);
}

void WindowPortNoteTest::libraryThatCannotSayLeavesNoNote()
{
    auto window = buildWindow();
    window->followPortLibrary([] { return std::optional<PortLibraryState>(); });
    QCOMPARE(noteOf(*window), QString());
    QVERIFY(!window->findChild<PortStatusWatch *>()->isWatching());
}

void WindowPortNoteTest::realPortNotReachable()
{
    FakeSystem system;
    QVERIFY(system.make());
    QVERIFY(system.addNode("forbidden"));
    const QString node = system.node();

    NoteWindowRun run;
    run.start(system.environment(), 1500);
    QVERIFY(run.finish());
    const QString expected = "Настоящий порт " + node + " недоступен: нет прав на устройство: добавьте пользователя "
        "в группу lp и войдите в систему снова (или «Файл → Установить драйвер»). Играет имитация порта (sim:"
        + system.defaultSimFile() + ").";
    QCOMPARE(run.notes.last(), expected);
    // And the library's own line on standard error, naming the device and the fix.
    const QStringList library = run.errors.split('\n').filter("DLPortIO:");
    QCOMPARE(library.size(), 1);
    for (const QString &word : {node, QString("group lp"), QString("«Установить драйвер»"),
                                QString("Playing the simulated port")})
        QVERIFY2(library.first().contains(word), qPrintable(library.first()));
}

void WindowPortNoteTest::simulatedPortPlayedByAnother()
{
    FakeSystem system;
    QVERIFY(system.make());
    const QString simFile = system.dir.filePath("runtime/shared.sim");
    QProcessEnvironment environment = system.environment();
    environment.insert("DLPORTIO_PORT", "sim:" + simFile);

    // Another program plays the port first.
    QProcess other;
    other.setProcessEnvironment(environment);
    other.start(QStringLiteral(DLPORTIO_PROBE), {QStringLiteral(DLPORTIO_LIBRARY), "w888=1", "s20000"});
    QVERIFY(other.waitForStarted());
    const qint64 otherPid = other.processId();
    QVERIFY(other.waitForReadyRead(10000));

    NoteWindowRun run;
    run.start(environment, 1500);
    const bool ended = run.finish();
    other.kill();
    other.waitForFinished();
    QVERIFY2(ended, qPrintable(run.errors));
    QCOMPARE(run.notes.last(), QString("Порт sim:%1 недоступен: его держит dlportio-probe (pid %2); закройте эту "
                                       "программу. %3")
                                   .arg(simFile)
                                   .arg(otherPid)
                                   .arg(restart));
}

void WindowPortNoteTest::simulatedPortFileCutShort()
{
    FakeSystem system;
    QVERIFY(system.make());
    const QString simFile = system.defaultSimFile();

    NoteWindowRun run;
    run.start(system.environment(), 6000);
    QVERIFY2(run.waitForNote(QString()), "no first note");
    QCOMPARE(run.notes.first(), QString());  // it plays
    // Until the engine has played on the file.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(simFile).size() > 0, 10000);
    auto look = dlportio::SimPort::open(simFile.toStdString(), dlportio::SimPort::Access::ExistingOnly);
    QVERIFY2(look.port, look.error.c_str());
    QTRY_VERIFY_WITH_TIMEOUT(look.port->writeCount() > 20, 10000);
    look.port.reset();

    QCOMPARE(truncate(QFile::encodeName(simFile).constData(), 0), 0);
    QVERIFY2(run.waitForNote("укорочен"), qPrintable(run.notes.join('\n') + run.errors));
    QVERIFY(run.finish());  // ran on to its end, and ended cleanly
    QCOMPARE(run.notes.last(), "Порт sim:" + simFile + " недоступен: файл имитации порта укорочен (его обрезали, или "
                                                       "файловая система переполнена). " + restart);
    QVERIFY2(run.errors.contains("DLPortIO: the simulated-port file " + simFile + " was cut short"),
             qPrintable(run.errors));
}

QTEST_MAIN(WindowPortNoteTest)
#include "tst_window_portnote.moc"
