// Remote control in the window: its entry in the Settings menu, its dialog
// with and without the module, pairing and forgetting a device, the module
// left unloaded until remote control is used, the codes printed with
// --remote, and the notes on wrong codes.
#include "windowtestsupport.h"

#include "remote/remotemodule.h"
#include "settings/remotechoice.h"
#include "tests/support/localhttp.h"
#include "ui/mainwindow.h"
#include "ui/remotecontrols.h"
#include "ui/remotedialog.h"
#include "ui/statusnote.h"

#include <QtWidgets>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

namespace {

// A port nobody listens on now.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Pairs as a phone would from a loopback address, with the code; the
// answer's head.
QByteArray pairingAnswer(int port, const QString &code, const QString &from = QStringLiteral("127.0.0.1"))
{
    const QByteArray body = "code=" + code.toLatin1();
    QTcpSocket socket;
    socket.bind(QHostAddress(from));
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(5000))
        return {};
    socket.write("POST /pair HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray answer;
    QTest::qWaitFor([&] {
        answer += socket.readAll();
        return answer.contains("\r\n\r\n");
    }, 5000);
    return answer;
}

// The HTTP status of pairing so.
int pairWith(int port, const QString &code, const QString &from = QStringLiteral("127.0.0.1"))
{
    return pairingAnswer(port, code, from).mid(9, 3).toInt();
}

// What the program writes on standard output meanwhile.
class CapturedOutput
{
public:
    CapturedOutput()
    {
        file.open();
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        dup2(file.handle(), STDOUT_FILENO);
    }
    ~CapturedOutput() { restore(); }
    QString text()
    {
        restore();
        file.seek(0);
        return QString::fromUtf8(file.readAll());
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        saved = -1;
    }
    QTemporaryFile file;
    int saved = -1;
};

// The events of one type that objects of one name receive.
class EventCounter : public QObject
{
public:
    EventCounter(QEvent::Type type, const QString &objectName) : type(type), objectName(objectName)
    {
        qApp->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == type && watched->objectName() == objectName)
            ++count;
        return false;
    }

private:
    QEvent::Type type;
    QString objectName;
};

// Remote control stored as on, on a free port; the port, or 0 when the
// store could not be written.
int storeChoiceOn()
{
    RemoteChoice stored;
    stored.on = true;
    stored.port = freePort();
    return storeRemoteChoice(stored) ? stored.port : 0;
}

RemoteDialog *openDialog(RemoteControls &controls, MainWindow &window)
{
    controls.openDialog();
    return window.findChild<RemoteDialog *>(QStringLiteral("remoteDialog"));
}

} // namespace

class WindowRemoteTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void settingsMenuHasTheEntry();
    void moduleStaysUnloadedUntilUsed_data();
    void moduleStaysUnloadedUntilUsed();
    void withoutTheModuleTheDialogSaysSo();
    void dialogPairsAndForgets();
    void eachOpeningMakesANewCode();
    void codePrintedWithRemoteStillPairs();
    void wrongCodesLeaveANoteInTheWindow();
    void floodOfWrongCodesRedrawsTheNoteRarely();

private:
    SettingsSandbox sandbox;
    std::unique_ptr<MainWindow> window;
    const QStringList moduleDirs{QStringLiteral(LUMORA_MODULE_DIR)};
};

void WindowRemoteTest::initTestCase()
{
    QVERIFY2(sandbox.isValid(), "no temporary directory for the settings store");
}

void WindowRemoteTest::init()
{
    sandbox.clear();
    window = buildWindow();
}

void WindowRemoteTest::cleanup()
{
    window.reset();
}

void WindowRemoteTest::settingsMenuHasTheEntry()
{
    RemoteControls controls(window.get(), {}, moduleDirs);
    auto *settingsMenu = child<QMenu>(window.get(), "menu_3");
    QAction *entry = nullptr;
    for (QAction *action : settingsMenu->actions()) {
        if (action->objectName() == QLatin1String("remoteControlAction"))
            entry = action;
    }
    QVERIFY(entry);
    QCOMPARE(entry->text(), QStringLiteral("Удалённое управление…"));
    entry->trigger();
    QVERIFY(window->findChild<RemoteDialog *>(QStringLiteral("remoteDialog"))->isVisible());
}

void WindowRemoteTest::moduleStaysUnloadedUntilUsed_data()
{
    QTest::addColumn<bool>("storedOn");
    QTest::addColumn<bool>("forThisRun");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("off") << false << false << false;
    QTest::newRow("stored on") << true << false << true;
    QTest::newRow("--remote") << false << true << true;
}

void WindowRemoteTest::moduleStaysUnloadedUntilUsed()
{
    QFETCH(bool, storedOn);
    QFETCH(bool, forThisRun);
    QFETCH(bool, loaded);

    RemoteChoice stored;
    stored.on = storedOn;
    stored.port = freePort();
    QVERIFY(storeRemoteChoice(stored));
    RemoteControls controls(window.get(), {}, moduleDirs);
    controls.begin(forThisRun, forThisRun ? QStringLiteral("127.0.0.1") : QString(), freePort());
    QCOMPARE(controls.moduleLoaded(), loaded);
    QCOMPARE(controls.server() != nullptr && controls.server()->listening(), loaded);
}

void WindowRemoteTest::withoutTheModuleTheDialogSaysSo()
{
    QTemporaryDir empty;
    RemoteControls controls(window.get(), {}, {empty.path()});
    RemoteDialog *dialog = openDialog(controls, *window);
    QVERIFY(dialog);
    auto *note = child<QLabel>(dialog, "remoteModuleLabel");
    QVERIFY(note->isVisible());
    QVERIFY2(note->text().contains(QLatin1String("lumora-remote")), qPrintable(note->text()));
    QVERIFY(note->toolTip().contains(empty.path()));
    QVERIFY(!child<QCheckBox>(dialog, "remoteOnBox")->isEnabled());
    QVERIFY(controls.server() == nullptr);
}

// Switched on in the dialog, a device pairs with the code the dialog shows
// and is listed with Forget; forgetting it takes it out of the list and of
// the stored settings.
void WindowRemoteTest::dialogPairsAndForgets()
{
    RemoteChoice stored;
    stored.port = freePort();
    QVERIFY(storeRemoteChoice(stored));
    RemoteControls controls(window.get(), {}, moduleDirs);
    RemoteDialog *dialog = openDialog(controls, *window);
    QVERIFY(dialog);
    auto *onBox = child<QCheckBox>(dialog, "remoteOnBox");
    QVERIFY(!onBox->isChecked());
    onBox->click();
    QVERIFY(controls.server()->listening());
    QVERIFY(storedRemoteChoice().on);
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(stored.port);
    QVERIFY2(child<QLabel>(dialog, "remoteStateLabel")->text().contains(url),
             qPrintable(child<QLabel>(dialog, "remoteStateLabel")->text()));

    const QString code = child<QLabel>(dialog, "remoteCodeLabel")->text();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(code).hasMatch());
    QCOMPARE(child<QLabel>(dialog, "remoteLinkLabel")->text(), url + QLatin1Char('#') + code);
    QVERIFY(child<QrCodeView>(dialog, "remoteQrCode")->code().width >= 21);

    QCOMPARE(pairWith(stored.port, code), 200);
    auto *table = child<QTableWidget>(dialog, "remoteDeviceTable");
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(storedRemoteChoice().devices.size(), std::size_t(1));
    // A new code after the use, shown at once.
    QVERIFY(child<QLabel>(dialog, "remoteCodeLabel")->text() != code);

    const std::string id = storedRemoteChoice().devices.front().id;
    auto *forget = child<QPushButton>(dialog, qPrintable(QStringLiteral("remoteForget_") + QString::fromStdString(id)));
    forget->click();
    QCOMPARE(table->rowCount(), 0);
    QVERIFY(storedRemoteChoice().devices.empty());
}

void WindowRemoteTest::eachOpeningMakesANewCode()
{
    const int port = storeChoiceOn();
    QVERIFY(port != 0);
    RemoteControls controls(window.get(), {}, moduleDirs);
    controls.begin();
    QStringList codes;
    for (int i = 0; i < 3; ++i) {
        RemoteDialog *dialog = openDialog(controls, *window);
        codes.append(child<QLabel>(dialog, "remoteCodeLabel")->text());
        dialog->close();
    }
    QCOMPARE(codes.removeDuplicates(), 0);
}

// Started with --remote: the dialog's new code is printed too, and the code
// printed last is the one that pairs, the dialog's.
void WindowRemoteTest::codePrintedWithRemoteStillPairs()
{
    const int port = freePort();
    RemoteControls controls(window.get(), {}, moduleDirs);
    CapturedOutput output;
    controls.begin(true, QStringLiteral("127.0.0.1"), port);
    RemoteDialog *dialog = openDialog(controls, *window);
    const QString printed = output.text();
    const QStringList codes = [&] {
        QStringList found;
        static const QRegularExpression line(QStringLiteral("Lumora pairing code: ([0-9]{6})"));
        for (auto it = line.globalMatch(printed); it.hasNext();)
            found.append(it.next().captured(1));
        return found;
    }();
    QCOMPARE(codes.size(), 2);
    QCOMPARE(codes.last(), child<QLabel>(dialog, "remoteCodeLabel")->text());
    QCOMPARE(pairWith(port, codes.last()), 200);
}

// Five wrong codes from one address: the status bar says that it waits, and
// the dialog says so too.
void WindowRemoteTest::wrongCodesLeaveANoteInTheWindow()
{
    const int port = storeChoiceOn();
    QVERIFY(port != 0);
    RemoteControls controls(window.get(), {}, moduleDirs);
    controls.begin();
    QVERIFY(window->findChild<StatusNote *>(QStringLiteral("remoteNoteLabel")) == nullptr);
    const QString wrong = controls.server()->code() == "000000" ? QStringLiteral("111111") : QStringLiteral("000000");
    for (int i = 0; i < 4; ++i)
        QCOMPARE(pairWith(port, wrong), 403);
    QCOMPARE(pairWith(port, wrong), 429);
    auto *note = window->findChild<StatusNote *>(QStringLiteral("remoteNoteLabel"));
    QVERIFY(note);
    QVERIFY2(note->text().contains(QLatin1String("127.0.0.1")) && note->text().contains(QStringLiteral("ждёт 60 с")),
             qPrintable(note->text()));
    RemoteDialog *dialog = openDialog(controls, *window);
    QVERIFY(child<QLabel>(dialog, "remoteBlockedLabel")->text().contains(QLatin1String("127.0.0.1")));
}

// 300 wrong codes from 60 addresses, five each, as fast as they are
// answered: the note in the status bar is drawn again only for what changes
// in it, a few times in all, and says that everybody waits now.
void WindowRemoteTest::floodOfWrongCodesRedrawsTheNoteRarely()
{
    const int port = storeChoiceOn();
    QVERIFY(port != 0);
    RemoteControls controls(window.get(), {}, moduleDirs);
    controls.begin();
    const QString wrong = controls.server()->code() == "000000" ? QStringLiteral("111111") : QStringLiteral("000000");
    EventCounter redraws(QEvent::ToolTipChange, QStringLiteral("remoteNoteLabel"));
    for (int address = 0; address < 60; ++address) {
        for (int i = 0; i < 5; ++i)
            QVERIFY(pairWith(port, wrong, QStringLiteral("127.0.1.%1").arg(address + 1)) != 200);
    }
    QVERIFY2(redraws.count <= 10, qPrintable(QStringLiteral("the note was drawn %1 times").arg(redraws.count)));
    auto *note = window->findChild<StatusNote *>(QStringLiteral("remoteNoteLabel"));
    QVERIFY(note);
    QVERIFY2(note->text().contains(QStringLiteral("со всех адресов")), qPrintable(note->text()));
}

QTEST_MAIN(WindowRemoteTest)
#include "tst_window_remote.moc"
