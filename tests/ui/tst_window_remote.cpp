// Remote control in the window: its entry in the Settings menu, its dialog
// with and without the module, pairing and forgetting a device, the module
// left unloaded until remote control is used, the mark in the status bar,
// the codes printed with --remote, and the notes on wrong codes.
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
#include <QWebSocket>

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
    const bool whole = QTest::qWaitFor([&] {
        answer += socket.readAll();
        return answer.contains("\r\n\r\n");
    }, 5000);
    return whole ? answer : QByteArray();
}

// The HTTP status of pairing so.
int pairWith(int port, const QString &code, const QString &from = QStringLiteral("127.0.0.1"))
{
    return pairingAnswer(port, code, from).mid(9, 3).toInt();
}

// The token a device gets for pairing with the code; empty when it did not pair.
QByteArray pairedToken(int port, const QString &code)
{
    const QByteArray answer = pairingAnswer(port, code);
    const qsizetype at = answer.indexOf("lumora=");
    return at < 0 ? QByteArray() : answer.mid(at + 7, answer.indexOf(';', at) - at - 7);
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
    void statusBarShowsTheRemote();
    void qrCodeOfThisComputerIsGreyed_data();
    void qrCodeOfThisComputerIsGreyed();
    void dialogCloses();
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

// A mark at the status bar's right end while remote control is on: on for
// this computer only, then the devices with the page open, and gone when
// remote control is switched off.
void WindowRemoteTest::statusBarShowsTheRemote()
{
    RemoteChoice stored;
    stored.port = freePort();
    QVERIFY(storeRemoteChoice(stored));
    RemoteControls controls(window.get(), {}, moduleDirs);
    controls.begin();
    QVERIFY(window->findChild<QLabel *>(QStringLiteral("remoteOnLabel")) == nullptr);
    RemoteDialog *dialog = openDialog(controls, *window);
    child<QCheckBox>(dialog, "remoteOnBox")->click();
    auto *mark = window->findChild<QLabel *>(QStringLiteral("remoteOnLabel"));
    QVERIFY(mark);
    QVERIFY(!mark->isHidden());
    QCOMPARE(mark->text(), QStringLiteral("Пульт включён, только для этого компьютера"));
    QVERIFY2(mark->toolTip().contains(QStringLiteral("127.0.0.1:%1").arg(stored.port)), qPrintable(mark->toolTip()));

    const QByteArray token = pairedToken(stored.port, controls.server()->code().c_str());
    QVERIFY(!token.isEmpty());
    QWebSocket page(QStringLiteral("http://127.0.0.1:%1").arg(stored.port));
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(stored.port)));
    request.setRawHeader("Cookie", "lumora=" + token);
    page.open(request);
    QTRY_COMPARE(mark->text(), QStringLiteral("Пульт включён, подключено устройств: 1"));
    page.close();
    QTRY_COMPARE(mark->text(), QStringLiteral("Пульт включён, только для этого компьютера"));

    child<QCheckBox>(dialog, "remoteOnBox")->click();
    QVERIFY(mark->isHidden());
}

void WindowRemoteTest::qrCodeOfThisComputerIsGreyed_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("greyed");
    QTest::newRow("127.0.0.1") << "http://127.0.0.1:8470/#123456" << true;
    QTest::newRow("another loopback address") << "http://127.0.0.5:8470/#123456" << true;
    QTest::newRow("IPv6 loopback") << "http://[::1]:8470/#123456" << true;
    QTest::newRow("localhost") << "http://localhost:8470/#123456" << true;
    QTest::newRow("a LAN address") << "http://192.168.1.5:8470/#123456" << false;
    QTest::newRow("an IPv6 LAN address") << "http://[2001:db8::5]:8470/#123456" << false;
}

// A phone cannot open this computer's own address: its QR code is greyed
// and the dialog says to choose an address.
void WindowRemoteTest::qrCodeOfThisComputerIsGreyed()
{
    QFETCH(QString, link);
    QFETCH(bool, greyed);

    RemoteDialog dialog;
    dialog.showListening({link.left(link.indexOf(QLatin1Char('#'))).toStdString()}, QString());
    remote::QrCode qr;
    qr.width = 21;
    qr.modules.assign(21 * 21, 1);
    dialog.showCode(QStringLiteral("123456"), 60000, link, qr);
    auto *view = child<QrCodeView>(&dialog, "remoteQrCode");
    auto *note = child<QLabel>(&dialog, "remoteQrNote");
    QCOMPARE(view->isEnabled(), !greyed);
    QCOMPARE(!note->isHidden(), greyed);
    if (greyed)
        QVERIFY2(note->text().contains(QUrl(link).host()) && note->text().contains(QStringLiteral("выберите выше адрес")),
                 qPrintable(note->text()));

    const QImage drawn = view->grab().toImage();
    const QColor dark = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
    QCOMPARE(dark == QColor(Qt::black), !greyed);
}

void WindowRemoteTest::dialogCloses()
{
    RemoteControls controls(window.get(), {}, moduleDirs);
    RemoteDialog *dialog = openDialog(controls, *window);
    QVERIFY(dialog->isVisible());
    auto *buttons = child<QDialogButtonBox>(dialog, "remoteButtons");
    QPushButton *close = buttons->button(QDialogButtonBox::Close);
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("Закрыть"));
    close->click();
    QVERIFY(!dialog->isVisible());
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
