// The window's port note: what it says for each thing the driver library
// reports, that it follows the port while the program runs, and what it says
// with our library on ports that cannot be played (portnote-window builds the
// window as the program does, in a process of its own per case, since the
// library chooses once per process).

#include "loader/portlibraryinfo.h"
#include "port/simport.h"
#include "tests/support/fakesystem.h"
#include "tests/support/filepermissions.h"
#include "tests/ui/windowtestsupport.h"
#include "ui/lamppaneloffer.h"
#include "ui/language.h"
#include "ui/mainwindow.h"
#include "ui/portproblemtext.h"
#include "ui/portstatusnote.h"
#include "ui/portstatuswatch.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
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

PortLibraryState chosenBy(const QString &source, const QString &setting)
{
    PortLibraryState state = playing(setting);
    state.source = source;
    return state;
}

PortLibraryState fellBack(const QString &from, const PortProblem &problem)
{
    PortLibraryState state = playing(QStringLiteral("sim:/run/user/1000/DLPortIO.sim"));
    state.fallbackFrom = from;
    state.fallbackProblem = problem;
    return state;
}

// "key=value" lines as a problem's arguments.
QMap<QString, QString> argumentsOf(const QStringList &lines)
{
    QMap<QString, QString> arguments;
    for (const QString &line : lines)
        arguments.insert(line.section('=', 0, 0), line.section('=', 1));
    return arguments;
}

// The Latin words of a text once the arguments' values are taken out, but for
// the names that stay as they are in Russian (commands, groups, standards).
QStringList latinWordsBesides(QString text, const QMap<QString, QString> &arguments)
{
    for (const QString &value : arguments)
        text.remove(value);
    const QStringList kept{"lp", "ppdev", "sudo", "modprobe", "IPv4", "UDP", "USB-DMX", "FTDI", "multicast"};
    QStringList words;
    QRegularExpressionMatchIterator found = QRegularExpression("[A-Za-z][A-Za-z0-9-]*").globalMatch(text);
    while (found.hasNext()) {
        const QString word = found.next().captured();
        if (!kept.contains(word))
            words << word;
    }
    return words;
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
    void lampsAreOfferedOnTheSimulatedPortOfTheAutomaticChoice_data();
    void lampsAreOfferedOnTheSimulatedPortOfTheAutomaticChoice();
    void eachReasonWordedInEitherLanguage_data();
    void eachReasonWordedInEitherLanguage();
    void installerNoteWhenTheInstallerFixesIt_data();
    void installerNoteWhenTheInstallerFixesIt();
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
    const QString simulated = QStringLiteral("sim:/run/user/1000/DLPortIO.sim");
    QTest::newRow("no real port: the simulated one plays")
        << chosenBy("automatic", simulated)
        << "Параллельного порта нет: играет имитация порта (sim:/run/user/1000/DLPortIO.sim).";
    // Whoever chose the simulated port knows where it is.
    QTest::newRow("the simulated port chosen in DLPORTIO_PORT") << chosenBy("environment", simulated) << QString();
    QTest::newRow("the simulated port chosen in port.conf") << chosenBy("config-file", simulated) << QString();
    QTest::newRow("a real port found") << chosenBy("automatic", "/dev/parport0") << QString();
    QTest::newRow("fell back: not in group lp")
        << fellBack("/dev/parport0", {"no-permission", "cannot open", {{"group", "lp"}}})
        << "Настоящий порт /dev/parport0 недоступен: нет прав на устройство: добавьте пользователя в группу lp и "
           "войдите в систему снова (или «Файл → Установить драйвер»). Играет имитация порта "
           "(sim:/run/user/1000/DLPortIO.sim).";
    QTest::newRow("fell back: no ppdev")
        << fellBack("/dev/parport1", {"no-ppdev-module", "load ppdev"})
        << "Настоящий порт /dev/parport1 недоступен: не загружен модуль ядра ppdev: выполните «sudo modprobe ppdev» "
           "(или «Файл → Установить драйвер»). Играет имитация порта (sim:/run/user/1000/DLPortIO.sim).";
    QTest::newRow("held by another")
        << withProblem("/dev/parport0", {"held-by", "held by lumora (pid 42)", {{"holder", "lumora (pid 42)"}}})
        << "Порт /dev/parport0 недоступен: его держит lumora (pid 42); закройте эту программу. " + restart;
    QTest::newRow("no such device") << withProblem("/dev/parport7", {"not-found", "no parallel port"})
                                    << "Порт /dev/parport7 недоступен: такого устройства нет. " + restart;
    QTest::newRow("no room for the file")
        << withProblem("sim:/run/x.sim", {"no-space", "cannot reserve"})
        << "Порт sim:/run/x.sim недоступен: не хватает места для файла имитации порта. " + restart;
    QTest::newRow("file cut short")
        << withProblem("sim:/run/x.sim", {"file-shrunk", "cut short"})
        << "Порт sim:/run/x.sim недоступен: файл имитации порта укорочен (его обрезали, или файловая система "
           "переполнена). " + restart;
    QTest::newRow("a network output without a socket")
        << withProblem("artnet:10.0.0.7", {"no-socket", "no UDP socket", {{"system-error", "Too many open files"}}})
        << "Порт artnet:10.0.0.7 недоступен: система не даёт сокет UDP: Too many open files. " + restart;
    QTest::newRow("a reason this program does not know: the library's words")
        << withProblem("artnet:10.0.0.7", {"no-route", "no route to 10.0.0.7"})
        << "Порт artnet:10.0.0.7 недоступен: no route to 10.0.0.7. " + restart;
    QTest::newRow("a known reason without its argument: the library's words")
        << withProblem("/dev/parport0", {"held-by", "held by somebody"})
        << "Порт /dev/parport0 недоступен: held by somebody. " + restart;
}

void WindowPortNoteTest::noteSaysWhatTheLibrarySays()
{
    QFETCH(PortLibraryState, state);
    QFETCH(QString, note);
    QCOMPARE(portStateNote(state), note);
}

void WindowPortNoteTest::lampsAreOfferedOnTheSimulatedPortOfTheAutomaticChoice_data()
{
    QTest::addColumn<PortLibraryState>("state");
    QTest::addColumn<bool>("panelThere");  // lumora-panel in the tools folder
    QTest::addColumn<QString>("opened");   // the panel's arguments after a click; empty: no offer

    const QString simulated = QStringLiteral("sim:/run/user/1000/DLPortIO.sim");
    const QString panelOnIt = QStringLiteral("--port ") + simulated;
    QTest::newRow("no real port") << chosenBy("automatic", simulated) << true << panelOnIt;
    PortLibraryState fallBack = fellBack("/dev/parport0", {"no-ppdev-module", "load ppdev"});
    fallBack.source = QStringLiteral("automatic");
    QTest::newRow("a real port that cannot be used") << fallBack << true << panelOnIt;
    QTest::newRow("no panel beside the program") << chosenBy("automatic", simulated) << false << QString();
    QTest::newRow("chosen in DLPORTIO_PORT") << chosenBy("environment", simulated) << true << QString();
    QTest::newRow("a real port") << chosenBy("automatic", "/dev/parport0") << true << QString();
    PortLibraryState lost = chosenBy("automatic", simulated);
    lost.problem = PortProblem{"file-shrunk", "cut short"};
    QTest::newRow("the simulated port lost") << lost << true << QString();
}

// The status bar's button opens lumora-panel from the tools folder on the
// simulated port (here a stand-in that writes down its arguments).
void WindowPortNoteTest::lampsAreOfferedOnTheSimulatedPortOfTheAutomaticChoice()
{
    QFETCH(PortLibraryState, state);
    QFETCH(bool, panelThere);
    QFETCH(QString, opened);
    QTemporaryDir tools;
    QVERIFY(tools.isValid());
    const QString written = tools.filePath(QStringLiteral("arguments"));
    if (panelThere) {
        QFile panel(tools.filePath(QStringLiteral("lumora-panel")));
        QVERIFY(panel.open(QIODevice::WriteOnly));
        panel.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1.part' && mv '%1.part' '%1'\n").arg(written).toUtf8());
        panel.close();
        QVERIFY(panel.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    QWidget bar;
    LampPanelOffer offer(tools.path(), &bar);
    bar.show();
    offer.follow(state);
    QCOMPARE(offer.isVisible(), !opened.isEmpty());
    QCOMPARE(offer.text(), QStringLiteral("Показать &лампы"));
    if (opened.isEmpty())
        return;
    QTest::mouseClick(&offer, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(written), 10000);
    QFile arguments(written);
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(arguments.readAll().trimmed()), opened);
    // The port lost afterwards: the offer goes.
    offer.follow(std::nullopt);
    QVERIFY(!offer.isVisible());
}

void WindowPortNoteTest::eachReasonWordedInEitherLanguage_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("arguments");  // key=value
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");

    const QString installer = QStringLiteral(" (или «Файл → Установить драйвер»)");
    const QString installerEnglish = QStringLiteral(" (or use “File → Install driver…”)");
    QTest::newRow("no-permission, the installer's group")
        << "no-permission" << QStringList{"device=/dev/parport0", "group=lp", "system-error=Permission denied"}
        << "нет прав на устройство: добавьте пользователя в группу lp и войдите в систему снова" + installer
        << "no permission for the device: add the user to the group lp and log in again" + installerEnglish;
    QTest::newRow("no-permission, another group")
        << "no-permission" << QStringList{"device=/dev/ttyUSB0", "group=dialout"}
        << "нет прав на устройство: добавьте пользователя в группу dialout и войдите в систему снова"
        << "no permission for the device: add the user to the group dialout and log in again";
    QTest::newRow("no-ppdev-module")
        << "no-ppdev-module" << QStringList{"device=/dev/parport0"}
        << "не загружен модуль ядра ppdev: выполните «sudo modprobe ppdev»" + installer
        << "the ppdev kernel module is not loaded: run “sudo modprobe ppdev”" + installerEnglish;
    QTest::newRow("held-by") << "held-by" << QStringList{"device=/dev/parport0", "holder=cups (pid 812)"}
                             << "его держит cups (pid 812); закройте эту программу"
                             << "cups (pid 812) holds it; close that program";
    QTest::newRow("not-found") << "not-found" << QStringList{"device=/dev/parport3"} << "такого устройства нет"
                               << "there is no such device";
    QTest::newRow("cannot-open") << "cannot-open" << QStringList{"device=/dev/parport0", "system-error=Is a directory"}
                                 << "не открывается: Is a directory" << "it does not open: Is a directory";
    QTest::newRow("cannot-claim")
        << "cannot-claim" << QStringList{"device=/dev/parport0", "system-error=Inappropriate ioctl for device"}
        << "система не отдаёт этот порт (это не параллельный порт, или его уже нет): Inappropriate ioctl for device"
        << "the system does not hand over this port (it is no parallel port, or it is gone): Inappropriate ioctl "
           "for device";
    QTest::newRow("unsafe-file")
        << "unsafe-file" << QStringList{"file=/run/x.sim"}
        << "файл /run/x.sim — ссылка, не обычный файл, чужой файл или файл, в который могут писать другие; программа "
           "его не трогает"
        << "the file /run/x.sim is a link, not a regular file, another user’s file or one that others may write; the "
           "program leaves it alone";
    QTest::newRow("not-a-port-file")
        << "not-a-port-file" << QStringList{"file=/run/x.sim"}
        << "файл /run/x.sim — не файл имитации порта этой версии; программа его не трогает"
        << "the file /run/x.sim is not a simulated port’s file of this version; the program leaves it alone";
    QTest::newRow("no-space") << "no-space" << QStringList{"file=/run/x.sim", "system-error=No space left on device"}
                              << "не хватает места для файла имитации порта"
                              << "there is no room for the simulated port’s file";
    QTest::newRow("file-shrunk") << "file-shrunk" << QStringList{"file=/run/x.sim"}
                                 << "файл имитации порта укорочен (его обрезали, или файловая система переполнена)"
                                 << "the simulated port’s file was cut short (truncated, or its file system is full)";
    QTest::newRow("bad-setting")
        << "bad-setting" << QStringList{"form=artnet:HOST[:PORT][?universe=U&channel=C&level=L&indicators=1]"}
        << "настройка неверна; её вид: artnet:HOST[:PORT][?universe=U&channel=C&level=L&indicators=1]"
        << "the setting is wrong; its form: artnet:HOST[:PORT][?universe=U&channel=C&level=L&indicators=1]";
    QTest::newRow("not-ipv4")
        << "not-ipv4" << QStringList{"address=node.local", "form=artnet:HOST"}
        << "«node.local» — не адрес IPv4 (например, 10.0.0.50 или 2.255.255.255); имена здесь не годятся"
        << "“node.local” is not an IPv4 address (such as 10.0.0.50 or 2.255.255.255); names do not do here";
    QTest::newRow("no-socket") << "no-socket" << QStringList{"system-error=Too many open files"}
                               << "система не даёт сокет UDP: Too many open files"
                               << "the system gives no UDP socket: Too many open files";
    QTest::newRow("no-network-interface") << "no-network-interface" << QStringList{}
                                          << "не включён ни один сетевой интерфейс" << "no network interface is up";
    QTest::newRow("no-multicast-interface")
        << "no-multicast-interface" << QStringList{}
        << "ни один включённый сетевой интерфейс не передаёт групповую рассылку (multicast)"
        << "no network interface that is up takes multicast";
    QTest::newRow("no-ftdi-interface") << "no-ftdi-interface" << QStringList{}
                                       << "не подключён ни один интерфейс USB-DMX на микросхеме FTDI"
                                       << "no FTDI-based USB-DMX interface is plugged in";
}

// The one table of codes that the note and the port dialog both use: each
// code in the window's language, never the library's English line.
void WindowPortNoteTest::eachReasonWordedInEitherLanguage()
{
    QFETCH(QString, reason);
    QFETCH(QStringList, arguments);
    QFETCH(QString, russian);
    QFETCH(QString, english);

    const QString detail = QStringLiteral("the library's English line");
    const PortProblem problem{reason, detail, argumentsOf(arguments)};
    const QString worded = portProblemFix(problem);
    QCOMPARE(worded, russian);
    QCOMPARE(latinWordsBesides(worded, problem.arguments), QStringList());
    QCOMPARE(portStateNote(withProblem(QStringLiteral("/dev/parport0"), problem)).contains(detail), false);

    LanguageSwitch language;
    QVERIFY(language.apply(Language::English));
    const QString inEnglish = portProblemFix(problem);
    QVERIFY(language.apply(Language::Russian));
    QCOMPARE(inEnglish, english);
    QCOMPARE(portProblemFix(problem), russian);
}

void WindowPortNoteTest::installerNoteWhenTheInstallerFixesIt_data()
{
    QTest::addColumn<PortLibraryState>("state");
    QTest::addColumn<QString>("russian");  // "" for no note
    QTest::addColumn<QString>("english");

    const QString russian = QStringLiteral("доступ к параллельному порту настраивает «Файл → Установить драйвер»");
    const QString english = QStringLiteral("“File → Install driver…” sets up access to the parallel port");
    QTest::newRow("fell back: not in group lp")
        << fellBack("/dev/parport0", {"no-permission", "cannot open", {{"group", "lp"}}}) << russian << english;
    QTest::newRow("the chosen port without ppdev")
        << withProblem("/dev/parport0", {"no-ppdev-module", "load ppdev"}) << russian << english;
    QTest::newRow("plays") << playing("/dev/parport0") << QString() << QString();
    QTest::newRow("held: the installer cannot help")
        << withProblem("/dev/parport0", {"held-by", "held", {{"holder", "lp0"}}}) << QString() << QString();
    QTest::newRow("USB-DMX in the group dialout: not the installer's")
        << withProblem("dmxusb:/dev/ttyUSB0", {"no-permission", "dialout", {{"group", "dialout"}}}) << QString()
        << QString();
}

// The program's own line on standard error, beside the library's.
void WindowPortNoteTest::installerNoteWhenTheInstallerFixesIt()
{
    QFETCH(PortLibraryState, state);
    QFETCH(QString, russian);
    QFETCH(QString, english);

    QCOMPARE(installerNote(state), russian);
    LanguageSwitch language;
    QVERIFY(language.apply(Language::English));
    const QString inEnglish = installerNote(state);
    QVERIFY(language.apply(Language::Russian));
    QCOMPARE(inEnglish, english);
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
    state.problem = PortProblem{"file-shrunk", "cut short"};
    watch->check();
    QCOMPARE(noteOf(*window), portStateNote(state));
    QVERIFY(!noteOf(*window).isEmpty());
    QVERIFY(!watch->isWatching());
    QCOMPARE(asked, 2);
}

void WindowPortNoteTest::noteFollowsTheLanguage()
{
    auto window = buildWindow();
    const PortLibraryState state = fellBack("/dev/parport0", {"held-by", "held by lp0", {{"holder", "lp0"}}});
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
    // And the library's own line on standard error, naming the device and the
    // fix by hand, but no menu: the library does not know this program's.
    const QStringList library = run.errors.split('\n').filter("DLPortIO:");
    QCOMPARE(library.size(), 1);
    for (const QString &word : {node, QString("group lp"), QString("Playing the simulated port")})
        QVERIFY2(library.first().contains(word), qPrintable(library.first()));
    QVERIFY2(!library.first().contains("Установить") && !library.first().contains("menu"),
             qPrintable(library.first()));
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
    // It plays, on the simulated port of the library's own choice: there is no real one.
    QVERIFY2(run.waitForNote(QStringLiteral("Параллельного порта нет")), qPrintable(run.notes.join('\n') + run.errors));
    QCOMPARE(run.notes.last(), "Параллельного порта нет: играет имитация порта (sim:" + simFile + ").");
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
