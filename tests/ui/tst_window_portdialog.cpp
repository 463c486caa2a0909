// The port dialog against a library's answers (fake exports): what it shows
// for each output and reason, which output it marks as playing, the note that
// DLPORTIO_PORT wins, storing a choice, a library with only the two port
// functions, and the restart that makes a stored choice play now.

#include "engine/portlibraryinfo.h"
#include "engine/sharedstate.h"
#include "port/dlportioinfo.h"
#include "tests/ui/visibletexts.h"
#include "tests/ui/windowtestsupport.h"
#include "ui/mainwindow.h"
#include "ui/portdialog.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

#include <cstring>

namespace {

// What the fake library answers; each test sets what it needs.
struct FakeLibrary
{
    QByteArray state;
    QByteArray outputs;
    int storeResult = 0;
    QByteArray storeMessage;
    QStringList storedSettings;
};
FakeLibrary fake;

int copyOut(const QByteArray &text, char *buffer, size_t size)
{
    if (buffer && size > 0) {
        const size_t length = std::min(size - 1, size_t(text.size()));
        std::memcpy(buffer, text.constData(), length);
        buffer[length] = '\0';
    }
    return int(text.size());
}

int describeState(char *buffer, size_t size) { return copyOut(fake.state, buffer, size); }
int listOutputs(char *buffer, size_t size) { return copyOut(fake.outputs, buffer, size); }
int storeChoice(const char *setting, char *message, size_t size)
{
    fake.storedSettings << QString::fromUtf8(setting);
    copyOut(fake.storeMessage, message, size);
    return fake.storeResult;
}

PortLibraryInfo fullLibrary() { return PortLibraryInfo(describeState, listOutputs, storeChoice); }

const QByteArray playingSim = "setting=sim:/run/user/1000/DLPortIO.sim\ndriver=sim\nsource=automatic\n"
                              "config-file=/home/u/.config/DLPortIO/port.conf\nusable=1\n";
// An unusable output for each reason code the library has, with the code's
// arguments and an English detail line that a Russian window must not show.
QByteArray everyKnownReason()
{
    const QList<QPair<const char *, QByteArray>> reasons{
        {DLPORTIO_REASON_NO_PERMISSION, "device=/dev/parport5\ngroup=lp\nsystem-error=Permission denied"},
        {DLPORTIO_REASON_NO_PPDEV_MODULE, "device=/dev/parport5"},
        {DLPORTIO_REASON_HELD_BY, "device=/dev/parport5\nholder=cups (pid 812)"},
        {DLPORTIO_REASON_NOT_FOUND, "device=/dev/parport5"},
        {DLPORTIO_REASON_CANNOT_OPEN, "device=/dev/parport5\nsystem-error=Is a directory"},
        {DLPORTIO_REASON_CANNOT_CLAIM, "device=/dev/parport5\nsystem-error=Inappropriate ioctl for device"},
        {DLPORTIO_REASON_UNSAFE_FILE, "file=/run/x.sim"},
        {DLPORTIO_REASON_NOT_A_PORT_FILE, "file=/run/x.sim"},
        {DLPORTIO_REASON_NO_SPACE, "file=/run/x.sim\nsystem-error=No space left on device"},
        {DLPORTIO_REASON_FILE_SHRUNK, "file=/run/x.sim"},
        {DLPORTIO_REASON_BAD_SETTING, "form=sacn:HOST"},
        {DLPORTIO_REASON_NOT_IPV4, "address=10.0.0.500\nform=artnet:HOST"},
        {DLPORTIO_REASON_NO_SOCKET, "system-error=Too many open files"},
        {DLPORTIO_REASON_NO_NETWORK_INTERFACE, ""},
        {DLPORTIO_REASON_NO_MULTICAST_INTERFACE, ""},
        {DLPORTIO_REASON_NO_FTDI_INTERFACE, ""},
    };
    QByteArray outputs;
    for (const auto &[reason, arguments] : reasons) {
        outputs += "setting=out:" + QByteArray(reason) + "\ndriver=" + QByteArray(reason) + "\nusable=0\nreason="
            + reason + "\ndetail=the library's English line\n" + arguments + "\n\n";
    }
    return outputs;
}

const QByteArray twoOutputs = "setting=/dev/parport0\ndriver=ppdev\nusable=1\ndetail=parallel port\n\n"
                              "setting=sim:/run/user/1000/DLPortIO.sim\ndriver=sim\nusable=1\n"
                              "detail=the simulated port in /run/user/1000/DLPortIO.sim\n";

template<typename T>
T *part(QWidget *dialog, const char *name)
{
    return child<T>(dialog, name);
}

QStringList itemTexts(QWidget *dialog)
{
    QStringList texts;
    auto *list = part<QListWidget>(dialog, "outputList");
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

class WindowPortDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void showsEachOutput_data();
    void showsEachOutput();
    void marksThePlayingOutput_data();
    void marksThePlayingOutput();
    void saysThatTheEnvironmentWins();
    void showsTheStoredChoice();
    void saysWhyASettingIsPassedOver_data();
    void saysWhyASettingIsPassedOver();
    void russianHasNoEnglishOfTheLibrary();
    void storesTheChoice_data();
    void storesTheChoice();
    void twoFunctionLibrary();
    void windowWithoutLibraryOpensTheDialog();
    void restartNow_data();
    void restartNow();
    void restartLater();
    void englishHasNoRussianLeft();

private:
    std::unique_ptr<SettingsSandbox> sandbox;
};

void WindowPortDialogTest::initTestCase()
{
    sandbox = std::make_unique<SettingsSandbox>();
    QVERIFY(sandbox->isValid());
}

void WindowPortDialogTest::init()
{
    fake = FakeLibrary{};
    fake.state = playingSim;
    sandbox->clear();
}

void WindowPortDialogTest::showsEachOutput_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("shown");

    const QString lpFix = QStringLiteral("нельзя использовать: нет прав на устройство: добавьте пользователя в группу "
                                         "lp и войдите в систему снова (или «Файл → Установить драйвер»)");
    QTest::newRow("usable real port") << QByteArray("setting=/dev/parport0\ndriver=ppdev\nusable=1\ndetail=parallel port")
                                      << QStringLiteral("/dev/parport0: параллельный порт\nможно использовать");
    QTest::newRow("no permission")
        << QByteArray("setting=/dev/parport0\ndriver=ppdev\nusable=0\nreason=no-permission\ndetail=join lp\n"
                      "device=/dev/parport0\ngroup=lp")
        << QStringLiteral("/dev/parport0: параллельный порт\n") + lpFix;
    QTest::newRow("no ppdev")
        << QByteArray("setting=/dev/parport1\ndriver=ppdev\nusable=0\nreason=no-ppdev-module\ndetail=modprobe")
        << QStringLiteral("/dev/parport1: параллельный порт\nнельзя использовать: не загружен модуль ядра ppdev: "
                          "выполните «sudo modprobe ppdev» (или «Файл → Установить драйвер»)");
    QTest::newRow("held")
        << QByteArray("setting=/dev/parport0\ndriver=ppdev\nusable=0\nreason=held-by\nholder=cups (pid 812)\ndetail=x")
        << QStringLiteral("/dev/parport0: параллельный порт\nнельзя использовать: его держит cups (pid 812); "
                          "закройте эту программу");
    QTest::newRow("not found") << QByteArray("setting=/dev/parport3\ndriver=ppdev\nusable=0\nreason=not-found")
                               << QStringLiteral("/dev/parport3: параллельный порт\nнельзя использовать: такого "
                                                 "устройства нет");
    QTest::newRow("no space")
        << QByteArray("setting=sim:/full/p.sim\ndriver=sim\nusable=0\nreason=no-space\ndetail=disk full")
        << QStringLiteral("sim:/full/p.sim: имитация порта, файл /full/p.sim\nнельзя использовать: не хватает места "
                          "для файла имитации порта");
    QTest::newRow("file shrunk")
        << QByteArray("setting=sim:/tmp/p.sim\ndriver=sim\nusable=0\nreason=file-shrunk")
        << QStringLiteral("sim:/tmp/p.sim: имитация порта, файл /tmp/p.sim\nнельзя использовать: файл имитации "
                          "порта укорочен (его обрезали, или файловая система переполнена)");
    QTest::newRow("usable simulated port")
        << QByteArray("setting=sim:/run/user/1000/DLPortIO.sim\ndriver=sim\nusable=1\ndetail=the simulated port")
        << QStringLiteral("sim:/run/user/1000/DLPortIO.sim: имитация порта, файл /run/user/1000/DLPortIO.sim\n"
                          "можно использовать");
    QTest::newRow("unknown reason: the library's words")
        << QByteArray("setting=/dev/parport0\ndriver=ppdev\nusable=0\nreason=kernel-says-no\n"
                      "detail=the kernel refused the port: try a reboot")
        << QStringLiteral("/dev/parport0: параллельный порт\nнельзя использовать: the kernel refused the port: "
                          "try a reboot");
    QTest::newRow("unknown driver, usable")
        << QByteArray("setting=artnet:10.0.0.5/0\ndriver=artnet\nusable=1\ndetail=Art-Net node 10.0.0.5, universe 0")
        << QStringLiteral("artnet:10.0.0.5/0: выход драйвера artnet (Art-Net node 10.0.0.5, universe 0)\n"
                          "можно использовать");
    QTest::newRow("unknown driver, no detail") << QByteArray("setting=dmx:usb0\ndriver=usbdmx\nusable=1")
                                               << QStringLiteral("dmx:usb0: выход драйвера usbdmx\nможно использовать");
    QTest::newRow("unknown driver, unusable for an unknown reason: its words once")
        << QByteArray("setting=sacn:1\ndriver=sacn\nusable=0\nreason=no-network\ndetail=no network interface is up")
        << QStringLiteral("sacn:1: выход драйвера sacn\nнельзя использовать: no network interface is up");
    QTest::newRow("no FTDI interface plugged in")
        << QByteArray("setting=dmxusb:/dev/ttyUSBn\ndriver=dmxusb\nusable=0\nreason=no-ftdi-interface\n"
                      "detail=no FTDI USB-DMX interface is plugged in")
        << QStringLiteral("dmxusb:/dev/ttyUSBn: выход драйвера dmxusb\nнельзя использовать: не подключён ни один "
                          "интерфейс USB-DMX на микросхеме FTDI");
    QTest::newRow("an FTDI interface without the group dialout")
        << QByteArray("setting=dmxusb:/dev/ttyUSB0\ndriver=dmxusb\nusable=0\nreason=no-permission\n"
                      "detail=cannot be opened by this user\ndevice=/dev/ttyUSB0\ngroup=dialout")
        << QStringLiteral("dmxusb:/dev/ttyUSB0: выход драйвера dmxusb\nнельзя использовать: нет прав на устройство: "
                          "добавьте пользователя в группу dialout и войдите в систему снова");
    QTest::newRow("sACN multicast without an interface that takes it")
        << QByteArray("setting=sacn:multicast\ndriver=sacn\nusable=0\nreason=no-multicast-interface\n"
                      "detail=sACN multicast: no network interface that takes multicast is up")
        << QStringLiteral("sacn:multicast: выход драйвера sacn\nнельзя использовать: ни один включённый сетевой "
                          "интерфейс не передаёт групповую рассылку (multicast)");
}

// Each output is one entry, never dropped, whatever its driver.
void WindowPortDialogTest::showsEachOutput()
{
    QFETCH(QByteArray, block);
    QFETCH(QString, shown);
    fake.outputs = block + "\n\nsetting=/dev/parport9\ndriver=ppdev\nusable=0\nreason=not-found\n";
    fake.state = "setting=/dev/parport7\ndriver=ppdev\nusable=1\n";  // none of these plays
    PortDialog dialog(fullLibrary());
    const QStringList texts = itemTexts(&dialog);
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.first(), shown);
}

void WindowPortDialogTest::marksThePlayingOutput_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QByteArray>("outputs");
    QTest::addColumn<int>("marked");  // -1: none

    QTest::newRow("the library's mark")
        << playingSim
        << QByteArray("setting=/dev/parport0\ndriver=ppdev\nusable=1\nplaying=1\n\n"
                      "setting=sim:/run/user/1000/DLPortIO.sim\ndriver=sim\nusable=1\n")
        << 0;
    QTest::newRow("no mark: the state's setting") << playingSim << twoOutputs << 1;
    QTest::newRow("the state's output cannot be used")
        << QByteArray("setting=/dev/parport0\ndriver=ppdev\nusable=0\nreason=held-by\nholder=cups\n") << twoOutputs
        << -1;
}

void WindowPortDialogTest::marksThePlayingOutput()
{
    QFETCH(QByteArray, state);
    QFETCH(QByteArray, outputs);
    QFETCH(int, marked);
    fake.state = state;
    fake.outputs = outputs;
    PortDialog dialog(fullLibrary());
    auto *list = part<QListWidget>(&dialog, "outputList");
    QCOMPARE(list->count(), 2);
    for (int i = 0; i < list->count(); ++i) {
        QCOMPARE(list->item(i)->text().startsWith(QStringLiteral("▶ ")), i == marked);
        QCOMPARE(list->item(i)->text().contains(QStringLiteral("играет сейчас")), i == marked);
        QCOMPARE(list->item(i)->font().bold(), i == marked);
    }
    // What plays is what the field offers to store at first.
    QCOMPARE(part<QLineEdit>(&dialog, "settingEdit")->text(),
             marked < 0 ? QString() : list->item(marked)->data(Qt::UserRole).toString());
}

void WindowPortDialogTest::saysThatTheEnvironmentWins()
{
    fake.outputs = twoOutputs;
    {
        PortDialog dialog(fullLibrary());
        QCOMPARE(part<QLabel>(&dialog, "environmentLabel")->isHidden(), true);
    }
    fake.state = "setting=/dev/parport0\ndriver=ppdev\nsource=environment\nconfig-file=/c/port.conf\n"
                 "stored=sim:/x.sim\nenvironment=/dev/parport0\nenvironment-overrides=1\nusable=1\n";
    PortDialog dialog(fullLibrary());
    auto *note = part<QLabel>(&dialog, "environmentLabel");
    QCOMPARE(note->isHidden(), false);
    QCOMPARE(note->text(), QStringLiteral("Задана переменная окружения DLPORTIO_PORT=/dev/parport0: пока она "
                                          "задана, играет её выход, а не сохранённый выбор."));

    // A choice stored meanwhile does not play after a restart either: the
    // environment is passed on.
    part<QLineEdit>(&dialog, "settingEdit")->setText(QStringLiteral("sim:/y.sim"));
    QTest::mouseClick(part<QPushButton>(&dialog, "storeButton"), Qt::LeftButton);
    QCOMPARE(part<QLabel>(&dialog, "resultLabel")->text(),
             QStringLiteral("Выбор sim:/y.sim сохранён, но пока задана переменная окружения DLPORTIO_PORT, играет её "
                            "выход, и после перезапуска тоже."));
}

void WindowPortDialogTest::showsTheStoredChoice()
{
    fake.outputs = twoOutputs;
    {
        PortDialog dialog(fullLibrary());
        QCOMPARE(part<QLabel>(&dialog, "storedLabel")->text(),
                 QStringLiteral("Выбор не сохранён: драйвер выбирает выход сам (файл "
                                "/home/u/.config/DLPortIO/port.conf)"));
    }
    fake.state = playingSim + "stored=/dev/parport0\n";
    PortDialog dialog(fullLibrary());
    QCOMPARE(part<QLabel>(&dialog, "storedLabel")->text(),
             QStringLiteral("Сохранённый выбор: /dev/parport0 (файл /home/u/.config/DLPortIO/port.conf)"));
}

void WindowPortDialogTest::saysWhyASettingIsPassedOver_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QString>("stored");       // the stored choice's label
    QTest::addColumn<QString>("environment");  // the variable's label, "" hidden

    const QByteArray plays = "setting=sim:/run/s.sim\ndriver=sim\nconfig-file=/c/port.conf\nusable=1\n";
    QTest::newRow("the variable names a host")
        << plays + "environment=artnet:node.local\nenvironment-overrides=0\nenvironment-reason=not-ipv4\n"
                   "environment-detail=\"node.local\" is not an IPv4 address\nenvironment-address=node.local\n"
        << QStringLiteral("Выбор не сохранён: драйвер выбирает выход сам (файл /c/port.conf)")
        << QStringLiteral("Переменная окружения DLPORTIO_PORT=artnet:node.local задана, но не используется: "
                          "«node.local» — не адрес IPv4 (например, 10.0.0.50 или 2.255.255.255); имена здесь не "
                          "годятся.");
    QTest::newRow("the stored choice is malformed")
        << plays + "stored=sacn:multicast?universe=70000\nstored-reason=bad-setting\n"
                   "stored-detail=universe must be a whole number from 1 to 63999\nstored-form=sacn:HOST|multicast\n"
        << QStringLiteral("Сохранённый выбор sacn:multicast?universe=70000 не используется: настройка неверна; её "
                          "вид: sacn:HOST|multicast (файл /c/port.conf)")
        << QString();
    QTest::newRow("both taken as they are")
        << plays + "stored=sim:/x.sim\nenvironment=sim:/run/s.sim\nenvironment-overrides=1\n"
        << QStringLiteral("Сохранённый выбор: sim:/x.sim (файл /c/port.conf)")
        << QStringLiteral("Задана переменная окружения DLPORTIO_PORT=sim:/run/s.sim: пока она задана, играет её "
                          "выход, а не сохранённый выбор.");
}

// A variable or a stored choice that the library passed over does not play:
// the dialog says so, and why, instead of claiming it plays.
void WindowPortDialogTest::saysWhyASettingIsPassedOver()
{
    QFETCH(QByteArray, state);
    QFETCH(QString, stored);
    QFETCH(QString, environment);
    fake.state = state;
    fake.outputs = twoOutputs;

    PortDialog dialog(fullLibrary());
    QCOMPARE(part<QLabel>(&dialog, "storedLabel")->text(), stored);
    QCOMPARE(part<QLabel>(&dialog, "environmentLabel")->isHidden(), environment.isEmpty());
    if (!environment.isEmpty())
        QCOMPARE(part<QLabel>(&dialog, "environmentLabel")->text(), environment);

    // A choice stored now is one the library took: no longer passed over.
    part<QLineEdit>(&dialog, "settingEdit")->setText(QStringLiteral("sim:/y.sim"));
    QTest::mouseClick(part<QPushButton>(&dialog, "storeButton"), Qt::LeftButton);
    QCOMPARE(part<QLabel>(&dialog, "storedLabel")->text(),
             QStringLiteral("Сохранённый выбор: sim:/y.sim (файл /c/port.conf)"));
}

// Whatever the library cannot use, the Russian dialog says why in Russian.
void WindowPortDialogTest::russianHasNoEnglishOfTheLibrary()
{
    fake.outputs = everyKnownReason();
    PortDialog dialog(fullLibrary());
    const QStringList items = itemTexts(&dialog);
    QCOMPARE(items.size(), 16);
    for (const QString &item : items) {
        QVERIFY2(!item.contains(QStringLiteral("English line")), qPrintable(item));
        QVERIFY2(item.contains(QStringLiteral("нельзя использовать: ")), qPrintable(item));
    }
}

void WindowPortDialogTest::storesTheChoice_data()
{
    QTest::addColumn<int>("listRow");  // -1: typed by hand
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("expectedSetting");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("restartOffered");

    QTest::newRow("chosen in the list") << 0 << QString() << 0 << QByteArray("stored in /c/port.conf")
                                        << QStringLiteral("/dev/parport0")
                                        << QStringLiteral("Выбор /dev/parport0 сохранён. Он заиграет при следующем "
                                                          "запуске программы. Перезапустить программу сейчас?")
                                        << true;
    QTest::newRow("typed by hand") << -1 << QStringLiteral("  sim:/tmp/other.sim ") << 0 << QByteArray("stored")
                                   << QStringLiteral("sim:/tmp/other.sim")
                                   << QStringLiteral("Выбор sim:/tmp/other.sim сохранён. Он заиграет при следующем "
                                                     "запуске программы. Перезапустить программу сейчас?")
                                   << true;
    QTest::newRow("refused: the library's message")
        << -1 << QStringLiteral("usb:7") << -1 << QByteArray("no driver takes the setting usb:7")
        << QStringLiteral("usb:7") << QStringLiteral("Выбор не сохранён: no driver takes the setting usb:7") << false;
    QTest::newRow("refused without a word") << 1 << QString() << -1 << QByteArray()
                                            << QStringLiteral("sim:/run/user/1000/DLPortIO.sim")
                                            << QStringLiteral("Выбор не сохранён: драйвер не сказал почему") << false;
}

void WindowPortDialogTest::storesTheChoice()
{
    QFETCH(int, listRow);
    QFETCH(QString, typed);
    QFETCH(int, result);
    QFETCH(QByteArray, message);
    QFETCH(QString, expectedSetting);
    QFETCH(QString, shown);
    QFETCH(bool, restartOffered);
    fake.outputs = twoOutputs;
    fake.storeResult = result;
    fake.storeMessage = message;

    PortDialog dialog(fullLibrary());
    if (listRow >= 0)
        part<QListWidget>(&dialog, "outputList")->setCurrentRow(listRow);
    else
        part<QLineEdit>(&dialog, "settingEdit")->setText(typed);
    QCOMPARE(part<QPushButton>(&dialog, "restartNowButton")->isHidden(), true);
    QTest::mouseClick(part<QPushButton>(&dialog, "storeButton"), Qt::LeftButton);

    QCOMPARE(fake.storedSettings, QStringList{expectedSetting});
    QCOMPARE(part<QLabel>(&dialog, "resultLabel")->text(), shown);
    QCOMPARE(part<QPushButton>(&dialog, "restartNowButton")->isHidden(), !restartOffered);
    QCOMPARE(part<QPushButton>(&dialog, "restartLaterButton")->isHidden(), !restartOffered);
    // The library still says what it found when it chose; the dialog shows
    // what is stored now.
    QCOMPARE(part<QLabel>(&dialog, "storedLabel")->text(),
             restartOffered ? QStringLiteral("Сохранённый выбор: %1 (файл /home/u/.config/DLPortIO/port.conf)")
                                  .arg(expectedSetting)
                            : QStringLiteral("Выбор не сохранён: драйвер выбирает выход сам (файл "
                                             "/home/u/.config/DLPortIO/port.conf)"));
}

// Only the two port functions: nothing to list, nothing to store, no crash.
void WindowPortDialogTest::twoFunctionLibrary()
{
    PortDialog dialog(PortLibraryInfo(nullptr, nullptr, nullptr));
    dialog.show();
    QCOMPARE(part<QLabel>(&dialog, "libraryNote")->text(),
             QStringLiteral("Этот драйвер порта не умеет перечислять свои выходы и не может сохранить выбор выхода."));
    QCOMPARE(part<QListWidget>(&dialog, "outputList")->isVisible(), false);
    QCOMPARE(part<QLabel>(&dialog, "storedLabel")->isVisible(), false);
    QCOMPARE(part<QLabel>(&dialog, "environmentLabel")->isVisible(), false);
    QCOMPARE(part<QPushButton>(&dialog, "storeButton")->isEnabled(), false);
    QCOMPARE(part<QLineEdit>(&dialog, "settingEdit")->isEnabled(), false);

    // A library that stores but cannot list: the setting is typed by hand.
    PortDialog storing(PortLibraryInfo(nullptr, nullptr, storeChoice));
    QCOMPARE(part<QLabel>(&storing, "libraryNote")->text(),
             QStringLiteral("Этот драйвер порта не умеет перечислять свои выходы; введите выход вручную."));
    QCOMPARE(part<QPushButton>(&storing, "storeButton")->isEnabled(), true);
}

void WindowPortDialogTest::windowWithoutLibraryOpensTheDialog()
{
    auto window = buildWindow();
    window->show();
    child<QAction>(window.get(), "action_5")->trigger();
    auto *dialog = window->findChild<PortDialog *>(QStringLiteral("portDialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->isVisible(), true);
    QCOMPARE(part<QLabel>(dialog, "libraryNote")->text(),
             QStringLiteral("Этот драйвер порта не умеет перечислять свои выходы и не может сохранить выбор выхода."));

    // The entry again while it is open: the same dialog, not a second one.
    child<QAction>(window.get(), "action_5")->trigger();
    QCOMPARE(window->findChildren<PortDialog *>().size(), 1);
    // Once closed, it is gone, and the entry makes a new one.
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window->findChildren<PortDialog *>().size(), 0);
    child<QAction>(window.get(), "action_5")->trigger();
    QCOMPARE(window->findChildren<PortDialog *>().size(), 1);
}

void WindowPortDialogTest::restartNow_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<QString>("startProblem");
    QTest::addColumn<QString>("savedDelayAtStart");  // what the new program would load
    QTest::addColumn<bool>("closed");

    QTest::newRow("auto-save: saved, then started") << true << QString() << QStringLiteral("37") << true;
    QTest::newRow("no auto-save: nothing saved") << false << QString() << QString() << true;
    QTest::newRow("the start fails: the window stays") << true << QStringLiteral("no such program")
                                                       << QStringLiteral("37") << false;
}

// The settings the new program loads are saved before it is started; the
// window closes only once it has started.
void WindowPortDialogTest::restartNow()
{
    QFETCH(bool, autoSave);
    QFETCH(QString, startProblem);
    QFETCH(QString, savedDelayAtStart);
    QFETCH(bool, closed);
    fake.outputs = twoOutputs;

    auto window = buildWindow();
    window->show();
    child<QAction>(window.get(), "action_8")->setChecked(autoSave);
    sharedState.delayTicks.store(37);
    int starts = 0;
    QString delayStoredAtStart;
    window->offerPortChoice(fullLibrary(), [&] {
        ++starts;
        delayStoredAtStart = sandbox->rawValue(QStringLiteral("Delay"));
        return startProblem;
    });
    child<QAction>(window.get(), "action_5")->trigger();
    auto *dialog = window->findChild<PortDialog *>(QStringLiteral("portDialog"));
    QVERIFY(dialog);
    part<QListWidget>(dialog, "outputList")->setCurrentRow(0);
    QTest::mouseClick(part<QPushButton>(dialog, "storeButton"), Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>(dialog, "restartNowButton"), Qt::LeftButton);

    QCOMPARE(fake.storedSettings, QStringList{QStringLiteral("/dev/parport0")});
    QCOMPARE(starts, 1);
    QCOMPARE(delayStoredAtStart, savedDelayAtStart);
    QCOMPARE(window->isVisible(), !closed);
    auto *problem = window->findChild<QMessageBox *>(QStringLiteral("portRestartProblem"));
    QCOMPARE(problem != nullptr, !startProblem.isEmpty());
    if (problem) {
        QCOMPARE(problem->text(), QStringLiteral("Программа не перезапущена: no such program. Выбранный порт "
                                                 "заиграет со следующего запуска."));
    }
}

void WindowPortDialogTest::restartLater()
{
    fake.outputs = twoOutputs;
    auto window = buildWindow();
    window->show();
    int starts = 0;
    window->offerPortChoice(fullLibrary(), [&] {
        ++starts;
        return QString();
    });
    child<QAction>(window.get(), "action_5")->trigger();
    auto *dialog = window->findChild<PortDialog *>(QStringLiteral("portDialog"));
    QVERIFY(dialog);
    QTest::mouseClick(part<QPushButton>(dialog, "storeButton"), Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>(dialog, "restartLaterButton"), Qt::LeftButton);

    QCOMPARE(starts, 0);
    QCOMPARE(window->isVisible(), true);
    QCOMPARE(child<QStatusBar>(window.get(), "statusBar")->currentMessage(),
             QStringLiteral("Выбранный порт заиграет со следующего запуска программы"));
}

// Every text of the dialog in English, the fixes of the known reasons too.
void WindowPortDialogTest::englishHasNoRussianLeft()
{
    fake.state = "setting=/dev/parport0\ndriver=ppdev\nconfig-file=/c/port.conf\nstored=sim:/x.sim\n"
                 "environment=/dev/parport0\nenvironment-overrides=1\nusable=1\n";
    fake.outputs = "setting=/dev/parport0\ndriver=ppdev\nusable=1\nplaying=1\n\n"
                   "setting=sim:/x.sim\ndriver=sim\nusable=1\n\n"
                   "setting=artnet:1\ndriver=artnet\nusable=1\ndetail=Art-Net node\n\n"
        + everyKnownReason();
    fake.storeResult = -1;
    fake.storeMessage = "no driver takes the setting";

    auto window = buildWindow();
    window->show();
    window->offerPortChoice(fullLibrary(), [] { return QString(); });
    child<QAction>(window.get(), "actionLanguageEnglish")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    child<QAction>(window.get(), "action_5")->trigger();
    auto *dialog = window->findChild<PortDialog *>(QStringLiteral("portDialog"));
    QVERIFY(dialog);
    QTest::mouseClick(part<QPushButton>(dialog, "storeButton"), Qt::LeftButton);

    QCOMPARE(cyrillicEntries(visibleTexts(dialog)), QStringList());
    const QStringList items = itemTexts(dialog);
    QCOMPARE(items.size(), 19);
    QCOMPARE(items.filter(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]"))), QStringList());
    QCOMPARE(items.first(), QStringLiteral("▶ /dev/parport0: parallel port, playing now\ncan be used"));
    QCOMPARE(part<QLabel>(dialog, "resultLabel")->text(),
             QStringLiteral("The choice was not stored: no driver takes the setting"));

    child<QAction>(window.get(), "actionLanguageRussian")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

QTEST_MAIN(WindowPortDialogTest)
#include "tst_window_portdialog.moc"
